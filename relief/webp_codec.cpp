#include "relief/webp_codec.h"

#include <webp/decode.h>
#include <webp/encode.h>

namespace corvane::relief {

std::string encodeWebp(const Rgba& image) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) return {};
  config.quality = 85;
  config.method = 2;  // a fair size for a fraction of the time of the default 4
  config.alpha_quality = 100;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return {};
  picture.width = image.width;
  picture.height = image.height;
  picture.use_argb = 0;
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
  if (bytes.empty() || !WebPGetInfo(data, bytes.size(), &width, &height) || width <= 0 || height <= 0 ||
      width > 4096 || height > 4096)
    return std::nullopt;
  DecodedImage image{width, height, std::string(static_cast<std::size_t>(width) * height * 3, '\0')};
  if (!WebPDecodeRGBInto(data, bytes.size(), reinterpret_cast<std::uint8_t*>(image.rgb.data()), image.rgb.size(),
                         width * 3))
    return std::nullopt;
  return image;
}

}  // namespace corvane::relief
