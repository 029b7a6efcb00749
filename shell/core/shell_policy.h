// The shell's decisions about what the page asks of it: which navigations
// stay in the window, what goes to the system's default handler, and where
// downloads land. The host calls these from its web view's signals.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/compiled_config.h"
#include "core/download_names.h"

namespace corvane {

// Hands a URL to the operating system's default handler; failures are ignored.
using Opener = std::function<void(const std::string& url)>;

class ShellPolicy {
 public:
  ShellPolicy(const ProductInfo& product, Opener opener, std::optional<std::filesystem::path> downloadsFolder)
      : scheme_(product.scheme),
        host_(product.host),
        opener_(std::move(opener)),
        downloads_(std::move(downloadsFolder)) {}

  // A top-level navigation: true to let it happen. Outside https and mail
  // addresses are cancelled and handed off; other outside addresses are dropped.
  bool allowNavigation(std::string_view url);

  // The page asked for a new window: hand the address off if it qualifies;
  // no window is ever opened.
  void refuseNewWindow(std::string_view url);

  // Destination for a download the web view proposes under `proposedName`,
  // or nullopt to cancel it.
  std::optional<std::filesystem::path> chooseDownload(std::string_view proposedName) {
    return downloads_.choose(proposedName);
  }

  bool isInternal(std::string_view url) const;

 private:
  void handOff(std::string_view url);

  std::string scheme_, host_;
  Opener opener_;
  DownloadNamer downloads_;
};

}  // namespace corvane
