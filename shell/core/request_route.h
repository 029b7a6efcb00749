// Which part of the program answers a request, decided once for the window's own scheme and
// for --serve alike: each of them only translates its request in and the answer out.
#pragma once

#include <string_view>

#include "core/asset_request.h"

namespace corvane {

enum class RequestRoute {
  ReliefTile,       // "/pro/{view}/{z}/{x}/{y}.webp": made by the relief engine on a worker thread
  Print,            // "/print/...": a sheet or its preview, drawn on a worker thread
  NotOnThisServer,  // another path of the service API
  PageFile,         // everything else: a file of the embedded page
};

// Decides on the raw, still percent-encoded path.
RequestRoute routeRequest(std::string_view rawPath);

// Paths of the service API that the program does not answer itself. With no API configured the
// page asks its own origin; these get "not found", which the page reads as "not on this server",
// instead of the page.
bool isServicePath(std::string_view path);

// The answer for RequestRoute::NotOnThisServer.
AssetResponse notOnThisServer();

}  // namespace corvane
