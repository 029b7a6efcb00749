/*
 * Computes per-pixel fields from an elevation grid: multi- or single-light shade, slope, local
 * relief (height minus a Gaussian trend) and sky-view factor. It then paints them as grey or
 * blue-white-red RGBA tiles. Each field covers only the grid's interior, inset by the margin, and
 * stores it row by row. Neighbour reads and kernels reach into the margin, so the margin must be
 * at least as wide as the largest reach. grid.cell gives each row's ground metres per pixel, so
 * kernels and rays follow real distances. NaN heights give NaN field values and fully transparent
 * pixels.
 */
#include "relief/views.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "relief/view_tuning.h"

namespace corvane::relief {
namespace {

// Fields start filled with this, so pixels skipped for missing height stay NaN.
constexpr float kNoData = std::numeric_limits<float>::quiet_NaN();
constexpr double kDeg = M_PI / 180.0;

struct Gradient {
  double east, north;  // rise per metre
};

// Horn's 3x3 gradient; a missing neighbour counts as the centre's height.
Gradient gradientAt(const ElevationGrid& g, int x, int y) {
  // Reads the eight neighbours, so (x, y) must lie at least one pixel inside the grid.
  const float e = g.at(x, y);
  auto v = [&](int dx, int dy) {
    float h = g.at(x + dx, y + dy);
    return std::isnan(h) ? double(e) : double(h);
  };
  const double a = v(-1, -1), b = v(0, -1), c = v(1, -1);
  const double d = v(-1, 0), f = v(1, 0);
  const double gg = v(-1, 1), h = v(0, 1), i = v(1, 1);
  // Horn weights 1-2-1 on each side span two cells, hence 8 cells. For example, a plane rising 1 m
  // per 2 m pixel eastwards gives (4 - (-4)) / 16 = 0.5 m per metre. Because rows run southwards,
  // north is positive when the row above is higher.
  const double cell8 = 8.0 * g.cell[y];
  return {((c + 2 * f + i) - (a + 2 * d + gg)) / cell8, ((a + 2 * b + c) - (gg + 2 * h + i)) / cell8};
}

template <typename PerPixel>
Field mapInner(const ElevationGrid& grid, int margin, PerPixel perPixel) {
  // If the margin is too wide for the grid, the size goes negative, is clamped to zero, and the
  // field comes out empty.
  const int w = grid.width - 2 * margin, h = grid.height - 2 * margin;
  Field out(static_cast<std::size_t>(std::max(w, 0)) * std::max(h, 0), kNoData);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const int x = i + margin, y = j + margin;
      if (!std::isnan(grid.at(x, y))) out[static_cast<std::size_t>(j) * w + i] = perPixel(x, y);
    }
  return out;
}

std::vector<double> gaussianKernel(double sigmaPixels, int reach) {
  std::vector<double> k(static_cast<std::size_t>(2 * reach + 1));
  // Left unnormalised; localRelief divides by the summed weights instead.
  for (int d = -reach; d <= reach; ++d) k[d + reach] = std::exp(-0.5 * d * d / (sigmaPixels * sigmaPixels));
  return k;
}

}  // namespace

// Horn's gradient lit as gdaldem hillshade does; with four lights, Mark's (1992)
// oblique weighting as in gdaldem -multidirectional. Light vectors are made once per render.
Field shade(const ElevationGrid& grid, int margin, const ShadeSettings& s) {
  // Light azimuths, in degrees clockwise from north.
  static constexpr std::array<double, 4> kLights = {225.0, 270.0, 315.0, 360.0};
  const double sinAlt = std::sin(s.altitude * kDeg), cosAlt = std::cos(s.altitude * kDeg);
  // Level direction towards each light (east, north), unit length.
  std::array<double, 4> towardsEast{}, towardsNorth{};
  for (std::size_t k = 0; k < kLights.size(); ++k) {
    towardsEast[k] = std::sin(kLights[k] * kDeg);
    towardsNorth[k] = std::cos(kLights[k] * kDeg);
  }
  // Used only in the single-light branch.
  const double oneEast = std::sin(s.azimuth * kDeg), oneNorth = std::cos(s.azimuth * kDeg);
  const int W = grid.width;
  const int w = grid.width - 2 * margin, h = grid.height - 2 * margin;
  Field out(static_cast<std::size_t>(std::max(w, 0)) * std::max(h, 0), kNoData);
  for (int j = 0; j < h; ++j) {
    const int y = j + margin;
    // Exaggeration is folded into the gradient's scale, once per row, since the cell size varies
    // by row.
    const double scale = s.exaggeration / (8.0 * grid.cell[y]);
    // Needs margin of at least 1, so rows y - 1 and y + 1 and columns x - 1 and x + 1 exist.
    const float* above = &grid.z[static_cast<std::size_t>(y - 1) * W];
    const float* row = above + W;
    const float* below = row + W;
    float* dest = &out[static_cast<std::size_t>(j) * w];
    for (int i = 0; i < w; ++i) {
      const int x = i + margin;
      const float e = row[x];
      if (std::isnan(e)) continue;
      double a = above[x - 1], b = above[x], c = above[x + 1], d = row[x - 1], f = row[x + 1];
      double g = below[x - 1], hh = below[x], ii = below[x + 1];
      // The sum is NaN if any neighbour is NaN, so the substitution only runs at gaps.
      if (std::isnan(a + b + c + d + f + g + hh + ii)) {
        // A missing neighbour counts as the centre's height.
        auto v = [e](double n) { return std::isnan(n) ? double(e) : n; };
        a = v(a), b = v(b), c = v(c), d = v(d), f = v(f), g = v(g), hh = v(hh), ii = v(ii);
      }
      const double east = ((c + 2 * f + ii) - (a + 2 * d + g)) * scale;
      const double north = ((a + 2 * b + c) - (g + 2 * hh + ii)) * scale;
      const double steep2 = east * east + north * north;
      const double inverseNorm = 1.0 / std::sqrt(1.0 + steep2);
      if (!s.multidirectional) {
        // The unit surface normal dotted with the unit light vector, clamped at 0 where the slope
        // faces away. Flat ground under a 45 degree sun gives 0.707.
        dest[i] = float(std::max(0.0, (sinAlt - cosAlt * (east * oneEast + north * oneNorth)) * inverseNorm));
        continue;
      }
      // With no slope, every weight is zero and the sum would be 0 / 0; flat ground gets what any
      // single light gives it.
      if (steep2 == 0.0) {
        dest[i] = float(sinAlt);
        continue;
      }
      // Each light weighs by how squarely it runs along the slope (cos² of the
      // angle between the light and the slope's direction); the four weights add to 2.
      double sum = 0.0;
      for (std::size_t k = 0; k < kLights.size(); ++k) {
        const double along = east * towardsEast[k] + north * towardsNorth[k];
        sum += along * along * std::max(0.0, sinAlt - cosAlt * along);
      }
      // along² / steep2 is each light's cos² weight; halving makes the four weights sum to 1, so
      // the result is their weighted mean.
      dest[i] = float(sum * inverseNorm / (2.0 * steep2));
    }
  }
  return out;
}

Field slope(const ElevationGrid& grid, int margin) {
  return mapInner(grid, margin, [&](int x, int y) -> float {
    const Gradient gr = gradientAt(grid, x, y);
    // Rise of 1 m per metre gives 45 degrees.
    return float(std::atan(std::hypot(gr.east, gr.north)) / kDeg);
  });
}

Field localRelief(const ElevationGrid& grid, int margin, double radius) {
  const int W = grid.width, H = grid.height;
  const int w = W - 2 * margin, h = H - 2 * margin;
  // Kernels follow each row's ground size, so a pixel's trend depends only on
  // where it is on the ground, never on which tile asked: tiles join exactly.
  std::vector<std::vector<double>> kernels(H);
  std::vector<int> reach(H);
  for (int r = 0; r < H; ++r) {
    // Sigma is half the radius in pixels, so the radius spans two standard deviations.
    const double pixels = radius / grid.cell[r];
    // Capped at margin - 1 so column c + d and row r + d stay in the grid. For example, 20 m at
    // 1.5 m pixels gives reach 14, and marginFor supplies 16.
    reach[r] = std::min(margin - 1, static_cast<int>(std::ceil(pixels)));
    kernels[r] = gaussianKernel(pixels / 2.0, reach[r]);
  }
  // Across each row: weighted sums of the valid heights and of their weights.
  std::vector<double> sumRow(static_cast<std::size_t>(W) * H, 0.0), weightRow(sumRow.size(), 0.0);
  for (int r = 0; r < H; ++r) {
    const float* row = &grid.z[static_cast<std::size_t>(r) * W];
    const auto& k = kernels[r];
    const int kr = reach[r];
    // Only interior columns are needed by the vertical pass, but every row is, margin rows
    // included.
    for (int c = margin; c < margin + w; ++c) {
      double s = 0.0, wt = 0.0;
      for (int d = -kr; d <= kr; ++d) {
        const float v = row[c + d];
        // NaN heights add neither value nor weight, so gaps do not drag the trend; the weight sums
        // carry through so the final division renormalises.
        if (!std::isnan(v)) {
          s += k[d + kr] * v;
          wt += k[d + kr];
        }
      }
      sumRow[static_cast<std::size_t>(r) * W + c] = s;
      weightRow[static_cast<std::size_t>(r) * W + c] = wt;
    }
  }
  Field out(static_cast<std::size_t>(w) * h, kNoData);
  for (int j = 0; j < h; ++j) {
    const int r = j + margin;
    const auto& k = kernels[r];
    const int kr = reach[r];
    for (int i = 0; i < w; ++i) {
      const int c = i + margin;
      const float here = grid.at(c, r);
      if (std::isnan(here)) continue;
      double s = 0.0, wt = 0.0;
      for (int d = -kr; d <= kr; ++d) {
        // Rows r - kr to r + kr stay inside the grid because kr is at most margin - 1.
        const std::size_t at = static_cast<std::size_t>(r + d) * W + c;
        s += k[d + kr] * sumRow[at];
        wt += k[d + kr] * weightRow[at];
      }
      // wt is at least 1, from the centre's own weight, since the centre is valid here.
      out[static_cast<std::size_t>(j) * w + i] = float(here - s / wt);
    }
  }
  return out;
}

Field skyView(const ElevationGrid& grid, int margin, double radius, int directions) {
  const int W = grid.width, H = grid.height;
  const int w = W - 2 * margin, h = H - 2 * margin;
  // Steps of one pixel along each direction, read between pixels (bilinear): rounding to whole
  // pixels bends the rays and reads slopes darker than they are.
  struct Step {
    int dx, dy;     // the top-left pixel of the four around the sample
    double fx, fy;  // where the sample sits between them
    double pixels;  // its distance
  };
  std::vector<std::vector<Step>> rays(directions);
  // Steps stop at margin - 2, so the floored sample plus its right and lower neighbours stay
  // inside the grid.
  const int longest = margin - 2;
  for (int k = 0; k < directions; ++k) {
    const double angle = 2.0 * M_PI * k / directions;
    // Angle 0 points north (one row up) and turns clockwise; direction 4 of 16 points east.
    const double ex = std::sin(angle), ey = -std::cos(angle);
    for (int s = 1; s <= longest; ++s) {
      // Snap values within rounding of a whole pixel, so rays along the grid read pixels exactly.
      double px = s * ex, py = s * ey;
      // Trig leaves tiny errors, such as sin(pi) near 1e-16. A tiny negative value would floor to
      // -1, with fx near 1, and read the wrong pair of pixels.
      if (std::abs(px - std::round(px)) < 1e-9) px = std::round(px);
      if (std::abs(py - std::round(py)) < 1e-9) py = std::round(py);
      const double x0 = std::floor(px), y0 = std::floor(py);
      rays[k].push_back({int(x0), int(y0), px - x0, py - y0, double(s)});
    }
  }
  Field out(static_cast<std::size_t>(w) * h, kNoData);
  std::vector<std::vector<double>> inverse(directions);
  std::vector<int> count(directions);
  for (int j = 0; j < h; ++j) {
    const int y = j + margin;
    const double cell = grid.cell[y];
    for (int k = 0; k < directions; ++k) {
      inverse[k].clear();
      for (const Step& st : rays[k]) {
        // Per row, because cell size changes with latitude. For example, a 10 m radius at 0.75 m
        // pixels keeps 13 steps (9.75 m) and drops the 14th (10.5 m).
        if (st.pixels * cell > radius + 1e-9) break;
        inverse[k].push_back(1.0 / (st.pixels * cell));
      }
      count[k] = static_cast<int>(inverse[k].size());
    }
    for (int i = 0; i < w; ++i) {
      const int x = i + margin;
      const float here = grid.at(x, y);
      if (std::isnan(here)) continue;
      double hidden = 0.0;
      for (int k = 0; k < directions; ++k) {
        double steepest = 0.0;  // the horizon never counts below level
        const Step* st = rays[k].data();
        const double* inv = inverse[k].data();
        for (int s = 0; s < count[k]; ++s) {
          const float* a = &grid.z[static_cast<std::size_t>(y + st[s].dy) * W + x + st[s].dx];
          const double fx = st[s].fx, fy = st[s].fy;
          // Terms with zero weight are skipped, not multiplied, because 0 times NaN is NaN; a gap
          // beside a ray along the grid therefore does not spoil it.
          double v = (1.0 - fy) * ((1.0 - fx) * a[0] + (fx > 0 ? fx * a[1] : 0.0));
          if (fy > 0) v += fy * ((1.0 - fx) * a[W] + (fx > 0 ? fx * a[W + 1] : 0.0));
          // Tangent of the elevation angle from this pixel to the sample.
          const double t = (v - here) * inv[s];
          if (t > steepest) steepest = t;  // NaN compares false: a gap hides nothing
        }
        hidden += steepest / std::sqrt(1.0 + steepest * steepest);  // sin of the horizon angle
      }
      // Level ground scores 1; a 45 degree horizon in every direction scores 1 - 0.707 = 0.293.
      out[static_cast<std::size_t>(j) * w + i] = float(1.0 - hidden / directions);
    }
  }
  return out;
}

namespace {

// For example, 0.5 becomes 127.5, which rounds away from zero to 128.
std::uint8_t byteOf(double unit) { return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0)); }

// For example, sky-view 0.875 between 0.75 and 1 gives 0.5.
double unitBetween(double v, double low, double high) { return std::clamp((v - low) / (high - low), 0.0, 1.0); }

Rgba greyImage(const Field& f, int w, int h) {
  // Zero-filled, so NaN pixels stay black with alpha 0.
  Rgba img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, 0)};
  for (std::size_t p = 0; p < f.size(); ++p) {
    if (std::isnan(f[p])) continue;
    const std::uint8_t g = byteOf(f[p]);
    img.pixels[4 * p] = img.pixels[4 * p + 1] = img.pixels[4 * p + 2] = g;
    img.pixels[4 * p + 3] = 255;
  }
  return img;
}

// Blue below the trend, white on it, red above.
Rgba divergingImage(const Field& f, int w, int h, double range) {
  static constexpr double kLow[3] = {33, 102, 172}, kMid[3] = {247, 247, 247}, kHigh[3] = {178, 24, 43};
  Rgba img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, 0)};
  for (std::size_t p = 0; p < f.size(); ++p) {
    if (std::isnan(f[p])) continue;
    // For example, +0.5 m with range 1 lies halfway to red; its red channel is 247 + (178 - 247) *
    // 0.5 = 212.5, which becomes 213.
    const double t = std::clamp(f[p] / range, -1.0, 1.0);
    const double* end = t < 0 ? kLow : kHigh;
    for (int c = 0; c < 3; ++c)
      img.pixels[4 * p + c] = static_cast<std::uint8_t>(std::lround(kMid[c] + (end[c] - kMid[c]) * std::abs(t)));
    img.pixels[4 * p + 3] = 255;
  }
  return img;
}

// The azimuth keeps its default, which the multidirectional branch does not read.
ShadeSettings multiLight(double altitude, double exaggeration) {
  ShadeSettings s;
  s.multidirectional = true;
  s.altitude = altitude;
  s.exaggeration = exaggeration;
  return s;
}

}  // namespace

Rgba renderView(View view, const ElevationGrid& grid, int margin) {
  // Zoom 16 has a radius scale of 1.
  return renderView(view, grid, margin, tuning::kRadiusZoom);
}

Rgba renderView(View view, const ElevationGrid& grid, int margin, int zoom) {
  using namespace tuning;
  // At zoom 14 these become 40 m and 80 m.
  const double skyRadius = kSkyViewRadius * radiusScale(zoom);
  const double reliefRadius = kLocalReliefRadius * radiusScale(zoom);
  // The margin must be the one the grid was built with, or the image size will not match the
  // fields.
  const int w = grid.width - 2 * margin, h = grid.height - 2 * margin;
  switch (view) {
    case View::Hillshade:
      return greyImage(shade(grid, margin, multiLight(kShadeAltitude, 1.0)), w, h);
    case View::Detail:
      return greyImage(shade(grid, margin, multiLight(kDetailAltitude, kDetailExaggeration)), w, h);
    case View::Slrm:
      return divergingImage(localRelief(grid, margin, reliefRadius), w, h, kLocalReliefRange);
    case View::Svf: {
      Field f = skyView(grid, margin, skyRadius, kSkyViewDirections);
      for (float& v : f)
        if (!std::isnan(v)) v = float(unitBetween(v, kSkyViewDark, 1.0));
      return greyImage(f, w, h);
    }
    case View::Combined: {
      Field sky = skyView(grid, margin, skyRadius, kSkyViewDirections);
      // All three fields share the same interior size and row order, so index p lines up across
      // them.
      const Field steep = slope(grid, margin);
      const Field light = shade(grid, margin, multiLight(kShadeAltitude, 1.0));
      for (std::size_t p = 0; p < sky.size(); ++p) {
        if (std::isnan(sky[p])) continue;
        const double base = unitBetween(sky[p], kSkyViewDark, 1.0);
        // Flatness is 1 on level ground and 0 at 45 degrees or steeper, so the slope factor runs
        // from 0.5 to 1.
        const double flatness = 1.0 - unitBetween(steep[p], 0.0, kCombinedSlopeSpan);
        const double multiplied = base * (1.0 - kCombinedSlopeWeight + kCombinedSlopeWeight * flatness);
        // For example, full sky on flat ground with shade 0.707 gives 0.6 + 0.283 = 0.883.
        sky[p] = float(multiplied * (1.0 - kCombinedShadeWeight) + light[p] * kCombinedShadeWeight);
      }
      return greyImage(sky, w, h);
    }
  }
  // Reached only for a value outside the enumerators, which gives an empty image.
  return {};
}

}  // namespace corvane::relief
