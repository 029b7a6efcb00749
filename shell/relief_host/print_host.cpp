#include "relief_host/print_host.h"

#include <memory>

#include "corvane/product_config.h"
#include "relief_host/relief_host.h"

namespace corvane {

namespace {
constexpr int kPrintFillRetries = 2;
}  // namespace

print::PrintService& printService() {
  static std::unique_ptr<print::PrintService> service = [] {
    print::PrintSettings settings;
    settings.customTitles = product::kCustomPrintTitles;
    settings.productName = std::string(product::kName);
    // A sheet asks for many elevation blocks at once, and a slow server can let a few of them
    // time out; the blocks that came are kept, so asking again fetches only the missing ones.
    return std::make_unique<print::PrintService>(
        [](const relief::PixelWindow& window, relief::ElevationGrid& grid) {
          auto filled = reliefService().fill(window, grid);
          for (int again = 0; again < kPrintFillRetries && filled.result == relief::FillResult::Failed; ++again)
            filled = reliefService().fill(window, grid);
          return filled;
        },
        settings);
  }();
  return *service;
}

}  // namespace corvane
