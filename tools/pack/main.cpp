// corvane-pack: turns the page folders into the file table compiled into the shell.
//
// Usage: corvane-pack --out DIR [--cache DIR] ROOT...
//
// Every file below each ROOT becomes an entry keyed by its path with a leading "/".
// A later ROOT overrides an earlier one (the build's generated page files lie over
// web/). Files are compressed with Brotli at quality 11; identical files are stored
// once. The SHA-256 of every script is written for the script-src directive.
// Outputs in DIR: page-blob.bin (all stored bytes) and page-table.cpp (the index).
// Outputs are only rewritten when their content changes, so an unchanged page does
// not relink the shell.
#include "page_packer.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  corvane::pack::Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--out" || arg == "--cache") && i + 1 < argc) {
      (arg == "--out" ? options.outDir : options.cacheDir) = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      std::puts("Usage: corvane-pack --out DIR [--cache DIR] ROOT...");
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "corvane-pack: unknown option %s\n", arg.c_str());
      return 2;
    } else {
      options.roots.emplace_back(arg);
    }
  }
  if (options.outDir.empty() || options.roots.empty()) {
    std::fputs("Usage: corvane-pack --out DIR [--cache DIR] ROOT...\n", stderr);
    return 2;
  }
  try {
    corvane::pack::Summary s = corvane::pack::packPage(options);
    std::printf("corvane-pack: %zu files, %zu stored (%zu compressed now), %.1f MB -> %.1f MB%s\n", s.files, s.stored,
                s.compressedNow, s.rawBytes / 1e6, s.storedBytes / 1e6, s.changed ? "" : " (unchanged)");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvane-pack: %s\n", e.what());
    return 1;
  }
  return 0;
}
