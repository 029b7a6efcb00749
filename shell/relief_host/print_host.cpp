#include "relief_host/print_host.h"

#include <memory>

#include "corvane/product_config.h"
#include "relief_host/relief_host.h"

namespace corvane {

print::PrintService& printService() {
  static std::unique_ptr<print::PrintService> service = [] {
    print::PrintSettings settings;
    settings.customTitles = product::kCustomPrintTitles;
    settings.productName = std::string(product::kName);
    return std::make_unique<print::PrintService>(
        [](const relief::PixelWindow& window, relief::ElevationGrid& grid) { return reliefService().fill(window, grid); },
        settings);
  }();
  return *service;
}

}  // namespace corvane
