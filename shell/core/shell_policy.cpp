/*
 * Routes the page's navigations: internal addresses stay in the window, and the rest go through
 * handOff, which passes only qualifying addresses to the opener and logs the others.
 */
#include "core/shell_policy.h"

#include "core/log.h"
#include "core/url_rules.h"

namespace corvane {

bool ShellPolicy::isInternal(std::string_view url) const { return isInternalUrl(url, scheme_, host_); }

bool ShellPolicy::allowNavigation(std::string_view url) {
  if (isInternal(url)) return true;
  handOff(url);
  return false;
}

void ShellPolicy::refuseNewWindow(std::string_view url) { handOff(url); }

void ShellPolicy::handOff(std::string_view url) {
  if (!qualifiesForHandOff(url)) {
    logDebug("dropped navigation to " + std::string(url));
    return;
  }
  // With no opener set, a qualifying address is dropped without a log.
  if (opener_) opener_(std::string(url));
}

}  // namespace corvane
