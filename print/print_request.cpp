/*
 * Turns a print path and its raw query into a PrintRequest, or into a refusal carrying an HTTP
 * status and message. parsePrintRequest checks in a fixed order: the path names a kind, the query
 * decodes, lat and lon are present, plain decimals and in range, the optional title is valid UTF-8
 * of at most kTitleMaxChars characters, and last, printAreaAt finds an area for the place. The
 * first check that fails picks the status.
 */
#include "print/print_request.h"

#include <glib.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace corvane::print {
namespace {

ParsedRequest refuse(int status, std::string message) { return {std::nullopt, status, std::move(message)}; }

// "a=1&b=2" with + as a space and percent escapes decoded; the first of a repeated name wins.
std::optional<std::map<std::string, std::string>> queryFields(std::string_view query) {
  std::map<std::string, std::string> fields;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    // A pair without = gets an empty value; the name is kept raw and only the value is unescaped,
    // and + becomes a space before unescaping so an escaped %2B stays a plus.
    std::string name(pair.substr(0, eq)), value(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
    for (char& c : value)
      if (c == '+') c = ' ';
    char* decoded = g_uri_unescape_string(value.c_str(), nullptr);
    if (!decoded) return std::nullopt;  // a broken escape
    // emplace leaves an existing key untouched, which is why the first of a repeated name wins.
    fields.emplace(std::move(name), decoded);
    g_free(decoded);
  }
  return fields;
}

std::optional<double> number(const std::string& text) {
  if (text.empty() || text.size() > 32) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod must consume the whole text, so "51.4x" fails; the character check below then rejects
  // "1e3", "0x10" and "inf", leaving only digits, a point and signs.
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  // strtod also reads hexadecimal and "inf"; only plain decimals are positions.
  for (char c : text)
    if (!(g_ascii_isdigit(c) || c == '.' || c == '-' || c == '+')) return std::nullopt;
  return value;
}

}  // namespace

bool isPrintPath(std::string_view path) {
  if (!path.starts_with("/print")) return false;
  const std::string_view rest = path.substr(6);
  // Example: "/print" and "/print?x" match, "/printer" does not.
  return rest.empty() || rest.front() == '/' || rest.front() == '?';
}

ParsedRequest parsePrintRequest(std::string_view path, std::string_view query) {
  PrintRequest request;
  if (path == "/print/preview") request.kind = PrintKind::Preview;
  else if (path == "/print/a3") request.kind = PrintKind::A3;
  else return refuse(404, "No such print.\n");
  const auto fields = queryFields(query);
  if (!fields) return refuse(400, "The request is not well formed.\n");
  auto field = [&](const char* name) -> const std::string* {
    auto it = fields->find(name);
    return it == fields->end() ? nullptr : &it->second;
  };
  const std::string* lat = field("lat");
  const std::string* lon = field("lon");
  if (!lat || !lon) return refuse(400, "A print needs lat and lon.\n");
  const auto latValue = number(*lat), lonValue = number(*lon);
  if (!latValue || !lonValue || std::abs(*latValue) > 90 || std::abs(*lonValue) > 180)
    return refuse(400, "lat and lon must be a latitude and longitude in degrees.\n");
  request.lat = *latValue;
  request.lon = *lonValue;
  if (const std::string* text = field("text")) {
    if (!g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr))
      return refuse(400, "The title is not UTF-8 text.\n");
    // Length is counted in UTF-8 characters, not bytes, so a 28-letter accented title passes.
    if (g_utf8_strlen(text->data(), static_cast<gssize>(text->size())) > kTitleMaxChars)
      return refuse(400, "The title is longer than 28 characters.\n");
    request.title = *text;
  }
  if (!printAreaAt(request.lat, request.lon))
    return refuse(404, "Prints cover England and the lower 48 United States.\n");
  return {request, 200, {}};
}

std::optional<PrintArea> printAreaAt(double lat, double lon) {
  if (lon > -6.42 && lon < 1.77 && lat > 49.86 && lat < 55.82) return PrintArea::England;
  if (lon > -125 && lon < -66.9 && lat > 24 && lat < 49.5) return PrintArea::UnitedStates;
  return std::nullopt;
}

std::string_view printCredit(PrintArea area) {
  // Any area other than England gets the United States credit.
  return area == PrintArea::England ? "LiDAR © Environment Agency (OGL v3)."
                                    : "Elevation: USGS 3D Elevation Program (3DEP), public domain.";
}

}  // namespace corvane::print
