// corvane-maps: opens the map window, or serves the same page to a browser.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "core/compiled_config.h"
#include "core/serve_address.h"
#include "corvane/product_config.h"
#include "host.h"
#include "serve/serve_mode.h"

namespace {

void printHelp() {
  std::printf(
      "Usage: corvane-maps [OPTION]... [TEXT]\n"
      "Opens %s, a map viewer for reading the ground surface.\n"
      "TEXT (a place, a grid reference, coordinates or a corvanemaps: link) is\n"
      "searched for once the map has opened.\n\n"
      "Options:\n"
      "  --serve [HOST:]PORT  serve the map page over HTTP on this machine only\n"
      "                       (HOST is 127.0.0.1, ::1 or localhost; default 127.0.0.1;\n"
      "                       PORT 0 picks a free port) and print its address\n"
      "  --automation         allow WebKitWebDriver to control the window (for tests)\n"
      "  --version            print the version and exit\n"
      "  -h, --help           print this help and exit\n",
      std::string(corvane::product::kName).c_str());
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "corvane-maps: %s\nTry 'corvane-maps --help' for more information.\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before either mode starts, so the relief engine sees the test deadline on its first use
  // in both window and serve mode.
  corvane::test_hooks::applyReliefSettings();
  corvane::DesktopOptions desktop;
  const char* serve = nullptr;
  bool optionsEnded = false;
  // Joins words that are not options with single spaces, so arguments "Ben" and "Nevis" become
  // "Ben Nevis".
  auto addText = [&](const char* text) {
    if (!desktop.incomingText.empty()) desktop.incomingText += ' ';
    desktop.incomingText += text;
  };
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // "-1.8, 51.4" is a position, not an option.
    if (optionsEnded || arg[0] != '-' || !arg[1] || std::isdigit(static_cast<unsigned char>(arg[1]))) {
      // An argument is text when it comes after "--", does not start with '-', is a lone "-", or
      // has a digit as its second character. So "-1.8," joins the text, while "-x" goes on to the
      // option checks.
      addText(arg);
    } else if (!std::strcmp(arg, "--")) {
      optionsEnded = true;
    } else if (!std::strcmp(arg, "--version")) {
      std::printf("%s %s\n", std::string(corvane::product::kName).c_str(),
                  std::string(corvane::product::kVersion).c_str());
      return 0;
    } else if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
      printHelp();
      return 0;
    } else if (!std::strcmp(arg, "--serve")) {
      // The "--serve 8080" form consumes the next argument as the address. With no next argument,
      // the result is a usage error with exit code 2.
      if (i + 1 >= argc) return usageError("--serve needs [HOST:]PORT");
      serve = argv[++i];
    } else if (!std::strncmp(arg, "--serve=", 8)) {
      // The "--serve=" form takes the rest of the same argument. "--serve=" alone gives an empty
      // address for parseServeAddress to judge.
      serve = arg + 8;
    } else if (!std::strcmp(arg, "--automation")) {
      desktop.automation = true;
    } else {
      return usageError(std::string("unknown option '") + arg + "'");
    }
  }

  // Checked only after all arguments are read, so search text and --serve exclude each other in
  // either order.
  if (serve && !desktop.incomingText.empty()) return usageError("search text opens in the window, not with --serve");

  corvane::ServeAddress address;
  if (serve) {
    std::string error;
    auto parsed = corvane::parseServeAddress(serve, error);
    if (!parsed) {
      std::fprintf(stderr, "corvane-maps: %s\n", error.c_str());
      return 2;
    }
    address = *parsed;
  }

  // If the config cannot be built, the process prints the reason and aborts rather than returning
  // an exit code.
  corvane::CompiledConfig config = [] {
    try {
      return corvane::buildCompiledConfigOnStartupThread(corvane::embeddedAssets);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "corvane-maps: fatal: %s\n", e.what());
      std::abort();
    }
  }();

  if (serve) return corvane::runServeMode(config, address);
  return corvane::runDesktopHost(config, desktop, argv[0]);
}
