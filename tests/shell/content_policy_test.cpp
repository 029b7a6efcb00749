/*
 * Pins the exact text of the content policy built from service origins and script digests. It also
 * checks that the compiled origin list matches the origins in the product's JSON config file.
 */
#include "core/content_policy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "corvane/product_config.h"

namespace {

// Digests follow 'self' in script-src. The origins appear, in the order given, in both img-src and
// connect-src and in no other directive.
TEST(ContentPolicy, FullText) {
  const std::string_view origins[] = {"https://api.example", "https://tiles.example"};
  const std::string_view digests[] = {"'sha256-AAA='", "'sha256-BBB='"};
  EXPECT_EQ(corvane::buildContentPolicy(origins, digests),
            "default-src 'self'; "
            "script-src 'self' 'sha256-AAA=' 'sha256-BBB='; "
            "style-src 'self' 'unsafe-inline'; "
            "font-src 'self' data:; "
            "img-src 'self' data: blob: https://api.example https://tiles.example; "
            "connect-src 'self' blob: https://api.example https://tiles.example; "
            "worker-src 'self' blob:; "
            "child-src 'self' blob:; "
            "frame-src 'none'; "
            "object-src 'none'; "
            "form-action 'none'; "
            "base-uri 'none'");
}

// The set comparison alone would hide a duplicate in kServiceOrigins, so the sizes are compared as
// well.
TEST(ContentPolicy, NamesExactlyTheConfiguredOrigins) {
  std::ifstream in(CORVANE_CONFIG_FILE);
  ASSERT_TRUE(in) << CORVANE_CONFIG_FILE;
  nlohmann::json config = nlohmann::json::parse(in);
  std::set<std::string> configured;
  for (const auto& [name, origin] : config.at("origins").items()) configured.insert(origin.get<std::string>());
  std::set<std::string> compiled(corvane::product::kServiceOrigins.begin(), corvane::product::kServiceOrigins.end());
  EXPECT_EQ(compiled, configured);
  EXPECT_EQ(compiled.size(), corvane::product::kServiceOrigins.size()) << "origins are listed once";

  std::string origins;
  for (std::string_view origin : corvane::product::kServiceOrigins) origins += " " + std::string(origin);
  // With no digests the policy still has to list every origin, space-separated, inside img-src and
  // connect-src.
  std::string policy = corvane::buildContentPolicy(corvane::product::kServiceOrigins, {});
  EXPECT_NE(policy.find("; img-src 'self' data: blob:" + origins + "; "), std::string::npos) << policy;
  EXPECT_NE(policy.find("; connect-src 'self' blob:" + origins + "; "), std::string::npos) << policy;
}

}  // namespace
