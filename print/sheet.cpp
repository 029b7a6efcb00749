/*
 * Draws the A3 sheet with cairo and sets its text with Pango. drawSheet paints the page white,
 * copies the relief pixels into the frame and puts the north arrow on it. It then lays the title,
 * the position line and the scale bar under the frame, and the credits and product name along the
 * bottom margin. Every piece of text goes through layoutFor, which sets the layout to the sheet's
 * resolution so point sizes come out at print size. scalePreview shrinks a finished sheet, and
 * fontsDraw checks a title against the title font before anything is drawn.
 */
#include "print/sheet.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace corvane::print {
namespace {

// At kSheetDpi a 34-point face is about 34 / 72 × 300 ≈ 142 pixels tall, so the sizes here are
// print sizes.
constexpr const char* kTitleFont = "Noto Sans Bold 34";  // points; the surface is set to 300 dpi below
constexpr const char* kPositionFont = "Noto Sans 13";
constexpr const char* kSmallFont = "Noto Sans 8.5";
constexpr const char* kProductFont = "Noto Sans Bold 13";
// Grey levels used for red, green and blue alike: 0 is black and 1 is white.
constexpr double kInk = 0.08;  // near-black text
constexpr double kGrey = 0.35;

using Layout = std::unique_ptr<PangoLayout, decltype(&g_object_unref)>;

// The resolution is set on the layout's own context. pango_layout_context_changed must follow, or
// the layout keeps measuring at the old resolution and every size on the sheet comes out wrong.
// The description can be freed at once because the layout keeps its own copy. The returned layout
// drops its reference through g_object_unref.
Layout layoutFor(cairo_t* cr, const char* font, const std::string& text) {
  Layout layout(pango_cairo_create_layout(cr), g_object_unref);
  pango_cairo_context_set_resolution(pango_layout_get_context(layout.get()), kSheetDpi);
  pango_layout_context_changed(layout.get());
  PangoFontDescription* description = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout.get(), description);
  pango_font_description_free(description);
  pango_layout_set_text(layout.get(), text.c_str(), -1);
  return layout;
}

// Draws text with its top-left (or top-right when alignRight) at x, y; answers its height in pixels.
int text(cairo_t* cr, const char* font, const std::string& value, double x, double y, double grey,
         bool alignRight = false, int wrapWidth = 0) {
  Layout layout = layoutFor(cr, font, value);
  // The wrap width is given in pixels and Pango expects Pango units, hence PANGO_SCALE. Word-char
  // wrapping also breaks a single word that is too long for the width.
  if (wrapWidth > 0) {
    pango_layout_set_width(layout.get(), wrapWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  int w = 0, h = 0;
  // The size is measured after wrapping, so the returned height covers every line and callers can
  // stack the next text under it. For alignRight the measured width moves the start left so the
  // text ends at x.
  pango_layout_get_pixel_size(layout.get(), &w, &h);
  cairo_set_source_rgb(cr, grey, grey, grey);
  cairo_move_to(cr, alignRight ? x - w : x, y);
  pango_cairo_show_layout(cr, layout.get());
  return h;
}

// Prints the magnitude with four decimals and a hemisphere letter. For example, -1.23456 with 'E'
// and 'W' gives "1.2346° W"; zero takes the positive letter.
std::string degrees(double value, char positive, char negative) {
  char out[32];
  std::snprintf(out, sizeof out, "%.4f° %c", std::abs(value), value < 0 ? negative : positive);
  return out;
}

// Straight onto the white paper, without a second full-size image.
void drawRelief(cairo_surface_t* sheet, cairo_t* cr, const relief::Rgba& relief) {
  // cairo needs a flush before its pixel memory is written directly and mark_dirty afterwards, so
  // that its own drawing and these writes agree.
  cairo_surface_flush(sheet);
  auto* data = cairo_image_surface_get_data(sheet);
  const int stride = cairo_image_surface_get_stride(sheet);
  // A relief larger than the frame is clipped to it; a smaller one leaves the rest of the frame
  // white.
  const int width = std::min(relief.width, kFrameWidth), height = std::min(relief.height, kFrameHeight);
  for (int y = 0; y < height; ++y) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y + kSheetMargin) * stride) + kSheetMargin;
    for (int x = 0; x < width; ++x) {
      // Each relief pixel has four bytes, colour then coverage. The blend puts the colour over
      // white: a = 0 gives 255, a = 255 keeps c, and a = 128 with c = 0 gives 127. The packed word
      // is cairo's RGB24 layout, with red in bits 16 to 23.
      const std::uint8_t* p = &relief.pixels[(static_cast<std::size_t>(y) * relief.width + x) * 4];
      const unsigned a = p[3];
      auto over = [a](unsigned c) { return (c * a + 255 * (255 - a)) / 255; };
      row[x] = 0xff000000u | (over(p[0]) << 16) | (over(p[1]) << 8) | over(p[2]);
    }
  }
  cairo_surface_mark_dirty(sheet);
  cairo_set_source_rgb(cr, kInk, kInk, kInk);
  cairo_set_line_width(cr, 4);
  // The 4-pixel line is stroked along the frame edge, so half of it lies over the relief.
  cairo_rectangle(cr, kSheetMargin, kSheetMargin, kFrameWidth, kFrameHeight);
  cairo_stroke(cr);
}

void drawNorthArrow(cairo_t* cr) {
  // The centre sits 170 pixels in from the frame's right edge and 200 down from its top. The
  // nearly opaque white disc keeps the arrow readable over dark relief.
  const double cx = kSheetMargin + kFrameWidth - 170, cy = kSheetMargin + 200, r = 110;
  cairo_set_source_rgba(cr, 1, 1, 1, 0.88);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, kInk, kInk, kInk);
  // The arrowhead's tip is 80 pixels above the centre and its base is notched in at cy + 18; the
  // "N" is set just under the base.
  cairo_move_to(cr, cx, cy - 80);
  cairo_line_to(cr, cx + 38, cy + 40);
  cairo_line_to(cr, cx, cy + 18);
  cairo_line_to(cr, cx - 38, cy + 40);
  cairo_close_path(cr);
  cairo_fill(cr);
  Layout n = layoutFor(cr, kProductFont, "N");
  int w = 0, h = 0;
  pango_layout_get_pixel_size(n.get(), &w, &h);
  cairo_move_to(cr, cx - w / 2.0, cy + 40);
  pango_cairo_show_layout(cr, n.get());
}

// A bar of a round length near a quarter of the frame, in four alternating parts.
void drawScaleBar(cairo_t* cr, double metresPerPixel, double right, double top) {
  // The result is the largest 1, 2 or 5 × 10^k metres (up to 500 km) not above a quarter of the
  // frame's ground width. For example, at 2 m a pixel the target is 3224 / 4 × 2 = 1612. The
  // candidates 1000 and 500 fit, and 2000 does not, so the bar is 1000 m long and 500 pixels wide.
  const double target = kFrameWidth / 4.0 * metresPerPixel;
  double length = 1;
  for (double step : {1.0, 2.0, 5.0})
    for (double power = 1; power <= 1e5; power *= 10)
      if (step * power <= target && step * power > length) length = step * power;
  // The bar ends at `right` and grows leftwards. Its parts alternate, starting dark, and each is
  // filled and then outlined.
  const double width = length / metresPerPixel, left = right - width, height = 28;
  cairo_set_line_width(cr, 3);
  for (int part = 0; part < 4; ++part) {
    cairo_rectangle(cr, left + part * width / 4, top, width / 4, height);
    const double fill = part % 2 ? 1.0 : kInk;
    cairo_set_source_rgb(cr, fill, fill, fill);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, kInk, kInk, kInk);
    cairo_stroke(cr);
  }
  char label[32];
  // %g drops trailing zeros, so 1000 prints as "1 km" and 500 as "500 m".
  if (length >= 1000) std::snprintf(label, sizeof label, "%g km", length / 1000);
  else std::snprintf(label, sizeof label, "%g m", length);
  text(cr, kSmallFont, "0", left, top + height + 10, kInk);
  text(cr, kSmallFont, label, right, top + height + 10, kInk, true);
}

}  // namespace

// The text is only laid out, never shown, so an 8 × 8 scratch surface is enough to get a cairo
// context.
bool fontsDraw(const std::string& value) {
  Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8), cairo_surface_destroy);
  cairo_t* cr = cairo_create(scratch.get());
  Layout layout = layoutFor(cr, kTitleFont, value);
  // Pango counts characters it could find no glyph for in any available face; a title passes only
  // when that count is zero.
  const int unknown = pango_layout_get_unknown_glyphs_count(layout.get());
  cairo_destroy(cr);
  return unknown == 0;
}

Surface drawSheet(const relief::Rgba& relief, double metresPerPixel, const SheetText& sheet) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSheetWidth, kSheetHeight), cairo_surface_destroy);
  cairo_t* cr = cairo_create(surface.get());
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  drawRelief(surface.get(), cr, relief);
  drawNorthArrow(cr);

  const double left = kSheetMargin, right = kSheetWidth - kSheetMargin;
  // The legend starts 70 pixels below the frame. kFrameHeight leaves the room under the relief
  // that the text below needs.
  double y = kSheetMargin + kFrameHeight + 70;
  // g_utf8_strup uppercases the UTF-8 text into a new allocation, which is released with g_free
  // once drawn.
  gchar* capitals = g_utf8_strup(sheet.title.c_str(), -1);
  // The title wraps at two thirds of the frame width, leaving the right third for the scale bar,
  // whose top is 40 pixels below the title's.
  const int titleHeight = text(cr, kTitleFont, capitals, left, y, kInk, false, kFrameWidth * 2 / 3);
  g_free(capitals);
  drawScaleBar(cr, metresPerPixel, right, y + 40);
  y += titleHeight + 20;
  std::string position = degrees(sheet.lat, 'N', 'S') + "   " + degrees(sheet.lon, 'E', 'W');
  if (sheet.gridReference) position += "   ·   OS grid " + *sheet.gridReference;
  y += text(cr, kPositionFont, position, left, y, kGrey);

  const double bottom = kSheetHeight - kSheetMargin;
  // The credits are measured at a set width before placing. ch then covers every wrapped line, so
  // the last line sits on the bottom margin and extra lines grow upwards.
  const std::string credits = sheet.printCredit + "  " + sheet.elevationCredit;
  Layout creditLayout = layoutFor(cr, kSmallFont, credits);
  pango_layout_set_width(creditLayout.get(), kFrameWidth * 2 / 3 * PANGO_SCALE);
  int cw = 0, ch = 0;
  pango_layout_get_pixel_size(creditLayout.get(), &cw, &ch);
  cairo_set_source_rgb(cr, kGrey, kGrey, kGrey);
  cairo_move_to(cr, left, bottom - ch);
  pango_cairo_show_layout(cr, creditLayout.get());
  Layout product = layoutFor(cr, kProductFont, sheet.productName);
  int pw = 0, ph = 0;
  pango_layout_get_pixel_size(product.get(), &pw, &ph);
  cairo_set_source_rgb(cr, kInk, kInk, kInk);
  // The product name is right-aligned on the same bottom margin as the credits.
  cairo_move_to(cr, right - pw, bottom - ph);
  pango_cairo_show_layout(cr, product.get());
  cairo_destroy(cr);
  cairo_surface_flush(surface.get());
  return surface;
}

Surface scalePreview(cairo_surface_t* sheet) {
  // factor = 700 / 3508 ≈ 0.1995, and 4961 × factor ≈ 989.94 rounds to 990, giving a 700 × 990
  // preview with the sheet's proportions.
  const double factor = double(kPreviewWidth) / kSheetWidth;
  const int height = static_cast<int>(std::lround(kSheetHeight * factor));
  Surface preview(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPreviewWidth, height), cairo_surface_destroy);
  cairo_t* cr = cairo_create(preview.get());
  cairo_scale(cr, factor, factor);
  cairo_set_source_surface(cr, sheet, 0, 0);
  // A filtering mode is chosen because a nearest-pixel shrink by five would drop most of the
  // relief's detail.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(preview.get());
  return preview;
}

}  // namespace corvane::print
