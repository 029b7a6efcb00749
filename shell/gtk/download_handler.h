// Saves what the page downloads into the Downloads folder under safe, unique names.
#pragma once

#include <webkit/webkit.h>

#include "core/shell_policy.h"

namespace corvane {

void attachDownloadHandler(WebKitNetworkSession* session, ShellPolicy* policy);

}  // namespace corvane
