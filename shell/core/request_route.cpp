#include "core/service_paths.h"

#include <array>

namespace corvane {

bool isServicePath(std::string_view path) {
  static constexpr std::array<std::string_view, 6> kEndpoints = {"/geocode", "/resolve", "/b",
                                                                "/feedback", "/highdetail", "/print"};
  for (std::string_view endpoint : kEndpoints) {
    if (!path.starts_with(endpoint)) continue;
    const std::string_view rest = path.substr(endpoint.size());
    if (rest.empty() || rest.front() == '/' || rest.front() == '?') return true;
  }
  return false;
}

}  // namespace corvane
