// Relief tiles and prints take fetching and drawing: they are made on a worker thread and handed
// back to the thread that asked (the window's or the server's), which never waits for them. Both
// transports hand such requests over here and only translate the answer.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/request_route.h"

namespace corvane {

struct WorkerRequest {
  RequestRoute route = RequestRoute::ReliefTile;  // ReliefTile or Print
  std::string path;                               // raw, still percent-encoded
  std::string query;                              // raw query of a print, without '?'
  // Whether the asker has gone; safe to call from the worker. A tile or print that nobody
  // wants any more is not made. May be empty.
  std::function<bool()> dropped;
};

struct WorkerAnswer {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // Cache-Control, X-Print-Title: only those set
};

// Makes the answer on a worker thread and calls `deliver` with it on the thread-default main
// context of the caller.
void answerOnWorker(WorkerRequest request, std::function<void(WorkerAnswer&)> deliver);

}  // namespace corvane
