// Answers "/print/preview" and "/print/a3": the relief around the place from
// the relief engine's elevation, drawn on an A3 sheet. Thread-safe and
// blocking, so the shell calls it on worker threads; at most two sheets are
// drawn at once and the others wait their turn.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <string_view>

#include "print/print_request.h"
#include "relief/relief_service.h"

namespace corvane::print {

struct PrintAnswer {
  int status = 200;  // 200, 400 a bad request, 404 not printable here, 502 no elevation, 500 not drawn
  std::string contentType;
  std::string body;
  std::string printTitle;  // X-Print-Title: "custom" or "standard"; empty on errors
};

// Elevation for a window, as the relief engine gives it.
using ElevationFill = std::function<relief::ReliefService::Filled(const relief::PixelWindow&, relief::ElevationGrid&)>;

struct PrintSettings {
  bool customTitles = false;  // off: every sheet has the standard title
  std::string productName;
};

class PrintService {
 public:
  PrintService(ElevationFill fill, PrintSettings settings);
  // stillWanted is asked while the request waits its turn; false drops it unrendered.
  PrintAnswer answer(std::string_view path, std::string_view query, const std::function<bool()>& stillWanted = {});

  static constexpr int kAtOnce = 2;

 private:
  struct Sheet {
    std::string key, preview, a3, printTitle;
  };
  PrintAnswer render(const PrintRequest& request, const std::string& title, bool custom, Sheet& out);

  ElevationFill fill_;
  PrintSettings settings_;
  std::counting_semaphore<kAtOnce> drawing_{kAtOnce};
  std::mutex cacheMutex_;
  std::list<Sheet> recent_;  // the last few sheets, so the A3 file after its preview costs nothing
};

// The relief view the sheets are drawn in.
inline constexpr relief::View kPrintView = relief::View::Hillshade;

}  // namespace corvane::print
