/*
 * Wraps one GEOS re-entrant context. The constructor registers rememberError so GEOS messages are
 * kept, fail turns the latest message into an exception, and own wraps returned geometries in
 * GeomPtr bound to this handle.
 */
#include "geos_context.h"

#include <stdexcept>

namespace corvane::data {

Geos::Geos() : handle_(GEOS_init_r()) {
  if (!handle_) throw std::runtime_error("GEOS could not start");
  GEOSContext_setErrorMessageHandler_r(handle_, &Geos::rememberError, this);
}

Geos::~Geos() { GEOS_finish_r(handle_); }

void Geos::rememberError(const char* message, void* self) {
  static_cast<Geos*>(self)->lastError_ = message ? message : "";
}

void Geos::fail(const std::string& step) const {
  throw std::runtime_error(step + " failed" + (lastError_.empty() ? "" : ": " + lastError_));
}

GeomPtr own(const Geos& geos, GEOSGeometry* g, const std::string& step) {
  if (!g) geos.fail(step);
  return GeomPtr(g, GeomDeleter{geos.handle()});
}

}  // namespace corvane::data
