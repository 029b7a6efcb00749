// Everything the shell decides at start-up and only reads afterwards: product
// information, the policy, the page's file table and the permission table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/asset_table.h"

namespace corvane {

struct ProductInfo {
  std::string name, version, fileVersion, publisher, description, appId, scheme, host;
};

struct VersionNumbers {
  unsigned major = 0, minor = 0, micro = 0;
};

// "1.0.5" as numbers, for those who want them so (WebDriver's application info); a part that is
// missing or not a number counts as 0.
VersionNumbers versionNumbers(std::string_view version);

// Web permissions the page's own features use; everything else is refused.
enum class WebPermission { Geolocation, Clipboard, Notifications, Camera, Microphone, Other };

struct CompiledConfig {
  ProductInfo product;
  std::string contentPolicy;
  AssetTable assets;
  std::vector<WebPermission> grantedPermissions;

  bool grants(WebPermission p) const;
  std::string pageUrl() const { return product.scheme + "://" + product.host + "/index.html"; }
};

using AssetSource = AssetTable (*)();

// Built from the compiled-in product information and the given file table
// (normally embeddedAssets). Throws std::runtime_error when the page is unusable.
CompiledConfig buildCompiledConfig(AssetSource assets);

// Runs buildCompiledConfig on a start-up thread with an 8 MiB stack and joins
// it. Throws std::runtime_error when the thread cannot be made or the build fails.
CompiledConfig buildCompiledConfigOnStartupThread(AssetSource assets);

}  // namespace corvane
