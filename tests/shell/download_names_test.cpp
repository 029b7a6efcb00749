/*
 * Tests the download name rules. sanitizeDownloadName strips unsafe characters, device names and
 * over-long text; splitExtension and candidateName build the "name (n).ext" forms; DownloadNamer
 * picks a free path in a folder. DownloadNamer remembers the names it has handed out, tries a
 * bounded number of counters, and cancels when the folder is absent, cannot be created or is a
 * file.
 */
#include "core/download_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Creates a unique folder with mkdtemp. The destructor first gives the owner full permissions
// back, so a folder a test made read-only can still be removed.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "corvane-dl-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  void touch(const std::string& name) const { std::ofstream(path_ / name) << "x"; }

 private:
  fs::path path_;
};

// Windows device names get a leading "_", even with a superscript digit or a space before the dot,
// but com0 and lpt0 are not devices. Path separators, reserved characters and C0/C1 controls are
// dropped, trailing dots and spaces are trimmed, and an invalid byte becomes U+FFFD. A name that
// ends up empty becomes "Corvane download".
TEST(DownloadNames, SanitisesProposedNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"report.pdf", "report.pdf"},
      {"con.txt", "_con.txt"},
      {"CON", "_CON"},
      {"COM1.log", "_COM1.log"},
      {"lpt9.tar.gz", "_lpt9.tar.gz"},
      {"conin$.txt", "_conin$.txt"},
      {"COM\u00B9.txt", "_COM\u00B9.txt"},  // superscript one
      {"nul .txt", "_nul .txt"},            // white space before the dot still names the device
      {"com0.txt", "com0.txt"},
      {"lpt0", "lpt0"},
      {"console.txt", "console.txt"},
      {"...", "Corvane download"},
      {".", "Corvane download"},
      {"   ", "Corvane download"},
      {"", "Corvane download"},
      {". . .", "Corvane download"},
      {"a:b/c?.png", "abc.png"},
      {"map. . ", "map"},
      {"map.png...", "map.png"},
      {"..\\..\\evil.exe", "....evil.exe"},  // separators go; nothing can climb out
      {"../../etc/passwd", "....etcpasswd"},
      {"x<y>z|\"w\"*.csv", "xyzw.csv"},
      {std::string("tab\there\x01\x7f.txt"), "tabhere.txt"},
      {"ctl\u0085.txt", "ctl.txt"},            // C1 control
      {"caf\xC3\xA9.kml", "caf\xC3\xA9.kml"},  // valid UTF-8 kept
      {"bad\xFF.gpx", "bad\xEF\xBF\xBD.gpx"},  // invalid byte -> U+FFFD
      {".hidden", ".hidden"},
  };
  for (const auto& [proposed, expected] : cases)
    EXPECT_EQ(corvane::sanitizeDownloadName(proposed), expected) << "proposed: " << proposed;
}

// Names are kept up to 249 bytes, leaving room for " (999)" within 255. The stem is cut to fit
// beside the extension, by whole characters only: 200 two-byte characters plus ".kml" keep 122 of
// them, 244 bytes, because a 123rd would pass 245.
TEST(DownloadNames, LongNamesAreCutToFitWithRoomForACounter) {
  const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", map = "\xF0\x9F\x97\xBA";  // 2, 3 and 4 bytes
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::pair<std::string, std::string> cases[] = {
      {times("a", 245) + ".pdf", times("a", 245) + ".pdf"},  // 249 bytes: kept
      {times("a", 246) + ".pdf", times("a", 245) + ".pdf"},
      {times("a", 400) + ".tar.gz", times("a", 246) + ".gz"},
      {times(e, 200) + ".kml", times(e, 122) + ".kml"},  // whole characters only
      {times(euro, 100) + ".csv", times(euro, 81) + ".csv"},
      {times(map, 100) + ".png", times(map, 61) + ".png"},
      {times("x", 300), times("x", 249)},
      {"b." + times("c", 300), "b." + times("c", 247)},  // an extension that long is cut as text
      {times("w", 240) + "       " + times("w", 10) + ".gpx", times("w", 240) + ".gpx"},  // no space before the dot
      {times("d", 247) + ". " + times("e", 200), times("d", 247)},  // no dot or space left at the end
  };
  for (const auto& [proposed, expected] : cases) {
    const std::string name = corvane::sanitizeDownloadName(proposed);
    EXPECT_EQ(name, expected) << "proposed " << proposed.size() << " bytes";
    EXPECT_LE(name.size(), corvane::kMaxDownloadNameBytes);
  }
}

// The split is made at the last dot unless that dot starts the name. Counter 0 adds no suffix.
TEST(DownloadNames, SplitsAtTheLastDotUnlessItLeads) {
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(corvane::splitExtension("report.pdf"), P("report", ".pdf"));
  EXPECT_EQ(corvane::splitExtension("finds.tar.gz"), P("finds.tar", ".gz"));
  EXPECT_EQ(corvane::splitExtension(".hidden"), P(".hidden", ""));
  EXPECT_EQ(corvane::splitExtension("README"), P("README", ""));
  EXPECT_EQ(corvane::candidateName("report", ".pdf", 0), "report.pdf");
  EXPECT_EQ(corvane::candidateName("report", ".pdf", 12), "report (12).pdf");
  EXPECT_EQ(corvane::candidateName(".hidden", "", 1), ".hidden (1)");
}

// "report (1).pdf" is already handed out, so the next choice is "(2)" even though nothing was
// written yet. A name stays taken even after its file is deleted.
TEST(DownloadNamer, UniqueNamesWithinOneRunEvenBeforeFilesExist) {
  TempDir dir;
  dir.touch("report.pdf");
  corvane::DownloadNamer namer(dir.path());
  EXPECT_EQ(namer.choose("report.pdf"), dir.path() / "report (1).pdf");
  EXPECT_EQ(namer.choose("report.pdf"), dir.path() / "report (2).pdf");  // (1) not written yet
  EXPECT_EQ(namer.choose("con.txt"), dir.path() / "_con.txt");
  EXPECT_EQ(namer.choose("a:b/c?.png"), dir.path() / "abc.png");
  EXPECT_EQ(namer.choose("..."), dir.path() / "Corvane download");
  EXPECT_EQ(namer.choose("   "), dir.path() / "Corvane download (1)");
  // A handed-out name stays taken for this run, even if the file goes away.
  ASSERT_EQ(namer.choose("map.png"), dir.path() / "map.png");
  dir.touch("map.png");
  fs::remove(dir.path() / "map.png");
  EXPECT_EQ(namer.choose("map.png"), dir.path() / "map (1).png");
}

// A 300-character stem is cut to 245. Writing both choices shows the second, with " (1)", is
// accepted on disk, and that even " (999)" keeps the name within 255 bytes.
TEST(DownloadNamer, ALongNameIsSavedAndItsCounterFits) {
  TempDir dir;
  corvane::DownloadNamer namer(dir.path());
  const std::string proposed = std::string(300, 'r') + ".pdf";
  for (int i = 0; i < 2; ++i) {
    auto chosen = namer.choose(proposed);
    ASSERT_TRUE(chosen);
    std::ofstream out(*chosen);
    EXPECT_TRUE(out << "x") << chosen->filename();  // the file system takes the name
  }
  EXPECT_TRUE(fs::exists(dir.path() / (std::string(245, 'r') + " (1).pdf")));
  EXPECT_LE((std::string(245, 'r') + " (999).pdf").size(), 255u);
}

TEST(DownloadNamer, EveryChoiceStaysInsideTheFolder) {
  TempDir dir;
  corvane::DownloadNamer namer(dir.path());
  for (const char* proposed : {"../../x", "/etc/passwd", "..", "sub/dir/file.txt", "C:\\Windows\\x.dll"}) {
    auto chosen = namer.choose(proposed);
    ASSERT_TRUE(chosen) << proposed;
    EXPECT_EQ(chosen->parent_path(), dir.path()) << proposed;
  }
}

// The bare name and counters 1 to 998 already exist, so 999 is the last free try. Once it is
// handed out, the next choice cancels.
TEST(DownloadNamer, CancelsAfterAThousandTakenNames) {
  TempDir dir;
  dir.touch("tile.png");
  for (int i = 1; i < corvane::DownloadNamer::kAttempts - 1; ++i) dir.touch("tile (" + std::to_string(i) + ").png");
  corvane::DownloadNamer namer(dir.path());
  EXPECT_EQ(namer.choose("tile.png"), dir.path() / "tile (999).png");  // the last attempt
  EXPECT_EQ(namer.choose("tile.png"), std::nullopt);
}

// With no folder the choice cancels. A folder that does not exist yet is created before the name
// is chosen.
TEST(DownloadNamer, NoFolderCancelsAndAMissingOneIsCreated) {
  EXPECT_EQ(corvane::DownloadNamer(std::nullopt).choose("report.pdf"), std::nullopt);

  TempDir dir;
  corvane::DownloadNamer namer(dir.path() / "Downloads");
  EXPECT_EQ(namer.choose("report.pdf"), dir.path() / "Downloads" / "report.pdf");
  EXPECT_TRUE(fs::is_directory(dir.path() / "Downloads"));
}

// The parent folder is left read-only so that creating "Downloads" fails. The test is skipped as
// root, which could create it anyway.
TEST(DownloadNamer, UncreatableFolderCancels) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(corvane::DownloadNamer(dir.path() / "Downloads").choose("report.pdf"), std::nullopt);
}

// A plain file already at the folder's path makes the choice cancel rather than pick a path
// beneath it.
TEST(DownloadNamer, FolderThatIsAFileCancels) {
  TempDir dir;
  dir.touch("Downloads");
  EXPECT_EQ(corvane::DownloadNamer(dir.path() / "Downloads").choose("report.pdf"), std::nullopt);
}

}  // namespace
