#include "relief/webp_codec.h"

#include <webp/decode.h>
#include <webp/encode.h>

namespace corvane::relief {

std::string encodeWebp(const Rgba& image) { return encodeWebp(image, WebpEncoding{}); }

// Measured on a zoom 17 tile of earthworks (bench ground), one core: lossy (quality 85, method
// 2) moved pixels by 4-6 levels at the 99th percentile in the grey views and by 9 (at most 29)
// in local relief, whose halved colour resolution fades a narrow ditch's blue. Lossless at
// method 0 moves none, encodes in about 1 ms (as lossy), and weighs 1.7-2.6 KB against 1.1-2.0
// KB for the grey views, 6.7 against 2.6 KB for local relief. Method 1 saved up to a third of
// the size of the grey views for 8-9 ms more per tile, more than shade's whole compute.
// Tiles are small and kept, so every view is exact and fast.
WebpEncoding encodingFor(View view) {
  (void)view;  // the same choice for every view, measured per view above
  return {true, 0};
}

std::string encodeWebp(const Rgba& image, const WebpEncoding& encoding) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) return {};
  config.lossless = encoding.lossless ? 1 : 0;
  config.quality = encoding.lossless ? 25 : 85;  // lossless: effort; lossy: fidelity
  config.method = encoding.method;
  config.alpha_quality = 100;
  config.exact = 0;  // colour under fully transparent pixels may be dropped
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return {};
  picture.width = image.width;
  picture.height = image.height;
  picture.use_argb = encoding.lossless ? 1 : 0;
  if (!WebPPictureImportRGBA(&picture, image.pixels.data(), image.width * 4)) {
    WebPPictureFree(&picture);
    return {};
  }
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  std::string out;
  if (WebPEncode(&config, &picture)) out.assign(reinterpret_cast<const char*>(writer.mem), writer.size);
  WebPMemoryWriterClear(&writer);
  WebPPictureFree(&picture);
  return out;
}

std::optional<DecodedImage> decodeWebpRgb(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  int width = 0, height = 0;
  if (bytes.empty() || !WebPGetInfo(data, bytes.size(), &width, &height) || width <= 0 || height <= 0 || width > 4096 ||
      height > 4096)
    return std::nullopt;
  DecodedImage image{width, height, std::string(static_cast<std::size_t>(width) * height * 3, '\0')};
  if (!WebPDecodeRGBInto(data, bytes.size(), reinterpret_cast<std::uint8_t*>(image.rgb.data()), image.rgb.size(),
                         width * 3))
    return std::nullopt;
  return image;
}

}  // namespace corvane::relief
