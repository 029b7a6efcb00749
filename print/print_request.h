// What a print request asks for: the place, the optional title, and whether
// the place can be printed at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::print {

inline constexpr int kTitleMaxChars = 28;
inline constexpr std::string_view kStandardTitle = "LiDAR print";

enum class PrintKind { Preview, A3 };

// The areas with a print credit: England and the lower 48 United States.
enum class PrintArea { England, UnitedStates };

struct PrintRequest {
  PrintKind kind = PrintKind::Preview;
  double lat = 0, lon = 0;
  std::string title;  // as sent (UTF-8), empty for the standard title
};

struct ParsedRequest {
  std::optional<PrintRequest> request;
  int status = 200;  // 400 a bad request, 404 not a print path
  std::string message;
};

// True for every path under "/print": ours to answer, well formed or not.
bool isPrintPath(std::string_view path);

// Reads "/print/preview" or "/print/a3" and its raw (percent-encoded) query.
ParsedRequest parsePrintRequest(std::string_view path, std::string_view query);

// The area that prints this place, by the areas' bounds (edges excluded).
std::optional<PrintArea> printAreaAt(double lat, double lon);

// The area's credit on the sheet.
std::string_view printCredit(PrintArea area);

}  // namespace corvane::print
