// The relief engine as the shell runs it: elevation fetched with libsoup from
// the configured origins only, cached under the program's data folder.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "relief/elevation_source.h"
#include "relief/relief_service.h"

namespace corvane {

// A blocking GET for worker threads that refuses every address outside the
// given origins (each "scheme://host[:port]").
relief::Fetcher soupFetcher(std::vector<std::string> allowedOrigins);

// Whether the peer of a served connection has closed it: a browser drops a tile request it no
// longer needs by closing its connection. Keeps the socket while the check lives; cheap and
// safe to call from worker threads.
std::function<bool()> peerClosed(GSocket* socket);

// The one engine of this process, made on first use from the compiled-in
// terrain and Environment Agency origins.
relief::ReliefService& reliefService();

// How long a tile may wait for its elevation, set before the engine's first use (the test
// builds' slow fake services need longer than the shipped deadline).
void setReliefTileDeadline(std::chrono::milliseconds deadline);

}  // namespace corvane
