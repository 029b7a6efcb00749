/*
 * Sorts a raw request path to the part that answers it: relief tiles by prefix first, then
 * printing, then the other service endpoints.
 */
#include "core/request_route.h"

#include <array>

namespace corvane {
namespace {

// "/print", "/print/a3" and "/print?x" name the endpoint; "/printing.css" does not.
bool isEndpoint(std::string_view path, std::string_view endpoint) {
  if (!path.starts_with(endpoint)) return false;
  const std::string_view rest = path.substr(endpoint.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?';
}

}  // namespace

bool isServicePath(std::string_view path) {
  static constexpr std::array<std::string_view, 6> kEndpoints = {"/geocode",  "/resolve",    "/b",
                                                                 "/feedback", "/highdetail", "/print"};
  for (std::string_view endpoint : kEndpoints)
    if (isEndpoint(path, endpoint)) return true;
  return false;
}

RequestRoute routeRequest(std::string_view rawPath) {
  if (rawPath.starts_with("/pro/")) return RequestRoute::ReliefTile;
  // Checked before isServicePath, whose list also holds "/print", so print requests are answered
  // here rather than refused.
  if (isEndpoint(rawPath, "/print")) return RequestRoute::Print;
  if (isServicePath(rawPath)) return RequestRoute::NotOnThisServer;
  return RequestRoute::PageFile;
}

// A 404 in plain text, sent without the page's policy.
AssetResponse notOnThisServer() { return {404, "text/plain; charset=utf-8", "Not on this server.\n", false}; }

}  // namespace corvane
