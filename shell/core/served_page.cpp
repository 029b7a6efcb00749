/*
 * Serves the page's files to a browser: the constructor builds the content policy once from the
 * table's script digests plus the browser script's, and answer() swaps the embedded configuration
 * script for the browser one.
 */
#include "core/served_page.h"

#include <vector>

#include "core/content_policy.h"

namespace corvane {

ServedPage::ServedPage(const AssetTable& assets, std::span<const std::string_view> serviceOrigins,
                       ConfigScripts scripts)
    : assets_(assets), scripts_(scripts) {
  std::vector<std::string_view> digests(assets.scriptDigests().begin(), assets.scriptDigests().end());
  // An empty digest adds nothing, so the policy then lists only the table's scripts.
  if (!scripts.browserDigest.empty()) digests.push_back(scripts.browserDigest);
  policy_ = buildContentPolicy(serviceOrigins, digests);
}

AssetResponse ServedPage::answer(std::string_view requestPath) const {
  AssetResponse response = answerAssetRequest(assets_, requestPath);
  // Found by its content, wherever the page keeps it.
  if (!scripts_.page.empty() && response.body == scripts_.page) response.body = std::string(scripts_.browser);
  return response;
}

}  // namespace corvane
