// The A3 sheet: the relief in a frame, and under it the title, the position,
// a scale bar, the credits and the product's name; a north arrow on the relief.
// Text is set with Pango in the Noto faces.
#pragma once

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>

#include "relief/views.h"

namespace corvane::print {

// A3 portrait at 300 dots an inch.
inline constexpr int kSheetWidth = 3508;
inline constexpr int kSheetHeight = 4961;
inline constexpr int kSheetDpi = 300;
inline constexpr int kSheetMargin = 142;  // 12 mm
inline constexpr int kFrameWidth = kSheetWidth - 2 * kSheetMargin;
inline constexpr int kFrameHeight = 3960;  // leaves 75 mm below the relief for the legend
inline constexpr int kPreviewWidth = 700;

struct SheetText {
  std::string title;  // printed in capitals
  double lat = 0, lon = 0;
  std::optional<std::string> gridReference;
  std::string printCredit, elevationCredit, productName;
};

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// Whether the title font draws every character of the text.
bool fontsDraw(const std::string& text);

// The sheet at full size; relief is kFrameWidth x kFrameHeight, metresPerPixel its ground scale.
Surface drawSheet(const relief::Rgba& relief, double metresPerPixel, const SheetText& text);

// The same sheet scaled to kPreviewWidth.
Surface scalePreview(cairo_surface_t* sheet);

}  // namespace corvane::print
