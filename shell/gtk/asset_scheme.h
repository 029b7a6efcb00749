// The page's own scheme: answers the web view from the embedded file table.
#pragma once

#include <webkit/webkit.h>

#include "core/compiled_config.h"

namespace corvane {

// Registers config.product.scheme on the context as secure and CORS-enabled,
// so the page is a secure context with origin scheme://host.
void registerAssetScheme(WebKitWebContext* context, const CompiledConfig& config);

}  // namespace corvane
