// What --serve answers: the window's answers, except that the page learns
// it is served to a browser. Its configuration script is swapped for one
// whose platform is "web", so the page leaves links to the browser as a web
// page does; the policy also allows that script by its digest.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/asset_request.h"
#include "core/asset_table.h"

namespace corvane {

struct ConfigScripts {
  std::string_view page;           // the embedded configuration script
  std::string_view browser;        // the same with platform "web"
  std::string_view browserDigest;  // 'sha256-...' of `browser`
};

class ServedPage {
 public:
  ServedPage(const AssetTable& assets, std::span<const std::string_view> serviceOrigins, ConfigScripts scripts);

  AssetResponse answer(std::string_view requestPath) const;
  const std::string& contentPolicy() const { return policy_; }

 private:
  AssetTable assets_;  // views into the embedded table, cheap to copy
  ConfigScripts scripts_;
  std::string policy_;
};

}  // namespace corvane
