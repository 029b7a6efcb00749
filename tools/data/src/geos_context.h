// One GEOS context for the builder, and ownership of the geometries it makes.
#pragma once

#include <geos_c.h>

#include <memory>
#include <string>

namespace corvane::data {

class Geos {
 public:
  Geos();
  ~Geos();
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  GEOSContextHandle_t handle() const { return handle_; }
  // Throws with the last message GEOS reported, naming the step that failed.
  [[noreturn]] void fail(const std::string& step) const;

 private:
  static void rememberError(const char* message, void* self);
  GEOSContextHandle_t handle_;
  std::string lastError_;
};

struct GeomDeleter {
  GEOSContextHandle_t handle = nullptr;
  void operator()(GEOSGeometry* g) const {
    if (g) GEOSGeom_destroy_r(handle, g);
  }
};
using GeomPtr = std::unique_ptr<GEOSGeometry, GeomDeleter>;

// Takes ownership of a geometry GEOS returned; a null result becomes an error.
GeomPtr own(const Geos& geos, GEOSGeometry* g, const std::string& step);

}  // namespace corvane::data
