#include "page_packer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PagePacker, OverlaysDeduplicatesDigestsScriptsAndSkipsUnchangedOutput) {
  char tmpl[] = "/tmp/corvane-pack-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  write(dir / "web/index.html", "<html>web</html>");
  write(dir / "web/a.js", "");
  write(dir / "web/i18n/b.js", "");                    // identical to a.js
  write(dir / "web/data/x.json", "<html>web</html>");  // identical to the first index.html
  write(dir / "web/.swap", "editor leftovers");
  write(dir / "gen/index.html", "<html>generated</html>");  // the generated folder wins

  corvane::pack::Options options{{dir / "web", dir / "gen", dir / "absent"}, dir / "out", dir / "cache"};
  corvane::pack::Summary first = corvane::pack::packPage(options);
  EXPECT_EQ(first.files, 4u);
  EXPECT_EQ(first.stored, 3u);
  EXPECT_TRUE(first.changed);

  const std::string table = read(dir / "out/page-table.cpp");
  for (const char* key : {"\"/index.html\"", "\"/a.js\"", "\"/i18n/b.js\"", "\"/data/x.json\""})
    EXPECT_NE(table.find(key), std::string::npos) << key;
  EXPECT_EQ(table.find(".swap"), std::string::npos);
  // SHA-256 of the empty file, once, for the two identical scripts only.
  const std::string emptyDigest = "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='";
  EXPECT_NE(table.find(emptyDigest), std::string::npos);
  EXPECT_EQ(table.find(emptyDigest), table.rfind(emptyDigest));
  EXPECT_EQ(table.find("'sha256-", table.find("kScriptDigests")), table.find(emptyDigest));
  EXPECT_NE(read(dir / "out/page-blob.S").find(".incbin"), std::string::npos);

  // The generated page wins: its bytes, not the web/ copy, are stored for /index.html.
  const std::string blob = read(dir / "out/page-blob.bin");
  EXPECT_NE(blob.find(corvane::pack::brotliCompress("<html>generated</html>")), std::string::npos);

  corvane::pack::Summary second = corvane::pack::packPage(options);
  EXPECT_FALSE(second.changed);
  EXPECT_EQ(second.compressedNow, 0u);  // all from the cache

  write(dir / "web/new.css", "body{}");  // a new file is picked up without being listed anywhere
  corvane::pack::Summary third = corvane::pack::packPage(options);
  EXPECT_TRUE(third.changed);
  EXPECT_EQ(third.files, 5u);
  fs::remove_all(dir);
}

}  // namespace
