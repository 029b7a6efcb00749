// WebP in and out: relief tiles out, terrain elevation tiles in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "relief/views.h"

namespace corvane::relief {

// Lossy WebP with an exact alpha plane (no-data edges stay crisp).
std::string encodeWebp(const Rgba& image);

struct WebpEncoding {
  bool lossless = false;
  int method = 2;  // 0 fastest .. 6 smallest
};
std::string encodeWebp(const Rgba& image, const WebpEncoding& encoding);
// Each view's encoding, chosen by measured error and size (webp_codec.cpp).
WebpEncoding encodingFor(View view);

struct DecodedImage {
  int width = 0, height = 0;
  std::string rgb;  // 3 bytes a pixel
};
// Nullopt for anything that is not a whole WebP image.
std::optional<DecodedImage> decodeWebpRgb(std::string_view bytes);

}  // namespace corvane::relief
