/*
 * Encodes a cairo image surface as an in-memory baseline JFIF JPEG whose header carries the given
 * dpi. The libjpeg error handler is replaced by one that long-jumps back into encodeJpeg, so a
 * library error yields an empty string instead of ending the process. Each surface row is repacked
 * from 32-bit pixels into a three-byte RGB buffer and written one scanline at a time; the buffer
 * that jpeg_mem_dest allocates is copied into the returned string and freed.
 */
#include "print/jpeg_file.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace corvane::print {
namespace {

// manager must stay the first member: onError casts libjpeg's error pointer back to ErrorExit to
// reach jump.
struct ErrorExit {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void onError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1); }

}  // namespace

std::string encodeJpeg(cairo_surface_t* surface, int dpi, int quality) {
  // Flushing puts any pending cairo drawing into the pixel data before it is read.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (!data || width <= 0 || height <= 0) return {};

  jpeg_compress_struct info{};
  ErrorExit error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = onError;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::free(out);
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &out, &outSize);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);  // baseline, Huffman-optimised off: what every reader and printer takes
  jpeg_set_quality(&info, quality, TRUE);
  info.write_JFIF_header = TRUE;
  info.density_unit = 1;  // dots per inch
  info.X_density = info.Y_density = static_cast<UINT16>(dpi);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Cairo keeps native-endian 32-bit pixels (x or alpha, red, green, blue).
    const auto* pixels =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(info.next_scanline) * stride);
    for (int x = 0; x < width; ++x) {
      // The shifts take red, green and blue from bits 23-16, 15-8 and 7-0; the top byte (x or
      // alpha) is dropped.
      row[3 * x] = static_cast<unsigned char>(pixels[x] >> 16);
      row[3 * x + 1] = static_cast<unsigned char>(pixels[x] >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(pixels[x]);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(out), outSize);
  std::free(out);
  return bytes;
}

}  // namespace corvane::print
