/*
 * Opens GDAL at run time with dlopen and fills each function pointer of GdalLibrary by dlsym.
 * gdalLibrary loads the system's copy once through a function-local static and keeps it for the
 * life of the program, so later calls get the same pointer or the same nullptr.
 */
#include "relief/gdal_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace corvane::relief {
namespace {

template <typename Call>
bool resolve(void* handle, const char* name, Call& call, std::string& error) {
  call = reinterpret_cast<Call>(dlsym(handle, name));
  if (!call) error = std::string("no ") + name + " in it";
  return call != nullptr;
}

}  // namespace

std::unique_ptr<const GdalLibrary> loadGdalLibrary(const char* fileName, std::string& error) {
  error.clear();
  // Never closed: GDAL keeps threads and drivers that cannot be unloaded safely.
  void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : "cannot be loaded";
    return nullptr;
  }
  auto gdal = std::make_unique<GdalLibrary>();
// Expands to a chain of && terms, so resolving stops at the first missing symbol and error names
// it; drivers are registered only when all resolved.
#define CORVANE_GDAL_RESOLVE(member, symbol) &&resolve(handle, #symbol, gdal->member, error)
  const bool all = true CORVANE_GDAL_CALLS(CORVANE_GDAL_RESOLVE);
#undef CORVANE_GDAL_RESOLVE
  if (!all) return nullptr;
  gdal->allRegister();
  return gdal;
}

const GdalLibrary* gdalLibrary() {
  static const std::unique_ptr<const GdalLibrary> system = [] {
    std::string error;
    auto gdal = loadGdalLibrary(CORVANE_GDAL_LIBRARY, error);
    if (!gdal)
      std::fprintf(stderr, "corvane-maps: England's 1 m model is not used: GDAL (%s) %s\n", CORVANE_GDAL_LIBRARY,
                   error.c_str());
    return gdal;
  }();
  return system.get();
}

}  // namespace corvane::relief
