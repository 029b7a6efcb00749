// Baseline JPEG files of a drawn sheet, with the print resolution in their header.
#pragma once

#include <cairo.h>

#include <string>

namespace corvane::print {

// Encodes an RGB24 or ARGB32 cairo image surface; dpi goes into the JFIF
// density fields. Empty on failure.
std::string encodeJpeg(cairo_surface_t* surface, int dpi, int quality);

}  // namespace corvane::print
