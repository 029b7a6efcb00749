// The views against gdaldem and against what geometry says they must be.
#include <gdal.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "relief/view_tuning.h"
#include "relief/views.h"
#include "synthetic_models.h"

namespace corvane::relief {
namespace {

namespace fs = std::filesystem;
using testing::earthworks;
using testing::modelGrid;

std::vector<std::uint8_t> readByteRaster(const std::string& path, int& width, int& height) {
  GDALAllRegister();
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  if (!ds) return {};
  width = GDALGetRasterXSize(ds);
  height = GDALGetRasterYSize(ds);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height);
  if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, width, height, out.data(), width, height, GDT_Byte, 0, 0) !=
      CE_None)
    out.clear();
  GDALClose(ds);
  return out;
}

struct GdaldemCase {
  const char* name;
  const char* options;
  ShadeSettings settings;
  double cell;
};

void PrintTo(const GdaldemCase& c, std::ostream* os) { *os << c.name; }

class ShadeAgainstGdaldem : public ::testing::TestWithParam<GdaldemCase> {};

// gdaldem writes 1 + 254 * light (0 is its no-data); interior pixels must agree
// within one grey level.
TEST_P(ShadeAgainstGdaldem, InteriorWithinOneGreyLevel) {
  const GdaldemCase& c = GetParam();
  const int size = 120;
  const ElevationGrid grid =
      modelGrid(size, c.cell, [](double x, double y) { return earthworks(x * 1.5, y * 1.5) * 4; });
  const fs::path dir = fs::temp_directory_path() / ("corvane-gdaldem-" + std::string(c.name));
  fs::create_directories(dir);
  const std::string in = testing::writeAsciiGrid(grid, (dir / "model.asc").string());
  const std::string out = (dir / "shade.tif").string();
  const std::string command = "gdaldem hillshade -q " + std::string(c.options) + " " + in + " " + out;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  int w = 0, h = 0;
  const auto expected = readByteRaster(out, w, h);
  ASSERT_EQ(w, size);
  ASSERT_EQ(h, size);

  const Field mine = shade(grid, 1, c.settings);  // margin 1: the interior gdaldem computes
  int worst = 0, varied = 0;
  for (int r = 1; r < size - 1; ++r)
    for (int col = 1; col < size - 1; ++col) {
      const double light = mine[(r - 1) * (size - 2) + (col - 1)];
      const int grey = light <= 0 ? 1 : static_cast<int>(std::lround(1 + 254 * light));
      const int theirs = expected[r * size + col];
      worst = std::max(worst, std::abs(grey - theirs));
      if (theirs < 150 || theirs > 200) ++varied;
    }
  EXPECT_LE(worst, 1);
  EXPECT_GT(varied, 500) << "the model should light unevenly, or the comparison shows little";
}

ShadeSettings multi() {
  ShadeSettings s;
  s.multidirectional = true;
  return s;
}
ShadeSettings lowEast() {
  ShadeSettings s;
  s.azimuth = 100;
  s.altitude = 20;
  s.exaggeration = 2;
  return s;
}

INSTANTIATE_TEST_SUITE_P(Views, ShadeAgainstGdaldem,
                         ::testing::Values(GdaldemCase{"single", "-az 315 -alt 45", ShadeSettings{}, 1.0},
                                           GdaldemCase{"lowEastExaggerated", "-az 100 -alt 20 -z 2", lowEast(), 1.0},
                                           GdaldemCase{"multidirectional", "-multidirectional", multi(), 1.0},
                                           GdaldemCase{"multidirectionalCoarse", "-multidirectional", multi(), 3.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SkyView, FlatGroundSeesTheWholeSky) {
  const ElevationGrid flat = modelGrid(41, 1.0, [](double, double) { return 120.0; });
  const Field f = skyView(flat, 12, 10.0, 16);
  for (float v : f) ASSERT_NEAR(v, 1.0, 1e-6);
}

// From the bottom of a cone-shaped pit every horizon stands at the side slope a.
// Four directions lie on the pixels, so the apex's kink is not smoothed by reading between them.
TEST(SkyView, CentreOfAConePitSeesOneMinusSinSlope) {
  for (double slopeDegrees : {5.0, 20.0, 35.0, 60.0}) {
    const double t = std::tan(slopeDegrees * M_PI / 180.0);
    const int size = 41;  // odd: one cell sits on the apex
    ElevationGrid pit = uniformGrid(size, size, 0.5);
    for (int r = 0; r < size; ++r)
      for (int c = 0; c < size; ++c) pit.z[r * size + c] = float(std::hypot(c - 20, r - 20) * 0.5 * t);
    const int margin = 20;
    const Field f = skyView(pit, margin, 10.0, 4);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_NEAR(f[0], 1.0 - std::sin(slopeDegrees * M_PI / 180.0), 1e-4) << slopeDegrees << " degrees";
  }
}

// On a uniform 15 degree plane the horizon up the slope in direction phi stands at
// atan(tan 15 cos phi); rays read between pixels find it in every one of 16 directions
// (rounded to whole pixels they bent and read 0.906).
TEST(SkyView, UniformPlaneReadsTheAnalyticValue) {
  const double t = std::tan(15.0 * M_PI / 180.0);
  double hidden = 0.0;
  for (int k = 0; k < 16; ++k) {
    const double up = t * std::cos(2.0 * M_PI * k / 16);
    if (up > 0) hidden += up / std::sqrt(1.0 + up * up);
  }
  const double analytic = 1.0 - hidden / 16;
  ASSERT_NEAR(analytic, 0.918, 0.001);
  const ElevationGrid plane = modelGrid(41, 1.0, [&](double, double y) { return 50.0 + t * y; });
  const Field f = skyView(plane, 12, 10.0, 16);
  for (float v : f) ASSERT_NEAR(v, analytic, 0.001);
}

// At zoom 14 the radii grow with the pixel: a 2 m deep hollow 60 m wide still shows in
// sky-view and local relief, where the radii held at 10 m and 20 m read it as nearly flat.
TEST(Views, ZoomFourteenScalesTheRadiiSoEarthworksStillShow) {
  const double cell = 5.9;  // a zoom 14 pixel in southern England
  const int size = 81, margin = 20;
  ElevationGrid g = uniformGrid(size, size, cell);
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) {
      const double x = (c - size / 2) * cell;
      g.z[r * size + c] = float(100.0 - 2.0 * std::exp(-x * x / (2 * 15.0 * 15.0)));
    }
  const int w = size - 2 * margin, centre = (w / 2) * w + w / 2;
  auto darkness = [&](int zoom) {
    const double scale = tuning::radiusScale(zoom);
    return std::pair{1.0 - skyView(g, margin, tuning::kSkyViewRadius * scale, 16)[centre],
                     -localRelief(g, margin, tuning::kLocalReliefRadius * scale)[centre]};
  };
  const auto [skyHeld, reliefHeld] = darkness(16);
  const auto [sky14, relief14] = darkness(14);
  EXPECT_GT(sky14, 2 * skyHeld) << sky14 << " against " << skyHeld;
  EXPECT_GT(sky14, 0.025);  // over 25 grey levels below flat ground
  EXPECT_GT(relief14, 2 * reliefHeld) << relief14 << " against " << reliefHeld;
  EXPECT_GT(relief14, 1.0);  // the full blue of the range
  EXPECT_EQ(tuning::radiusScale(16), 1.0);
  EXPECT_EQ(tuning::radiusScale(17), 1.0);
}

TEST(LocalRelief, MoundRisesAndDitchSinksAboveTheirTrend) {
  struct Feature {
    const char* name;
    double height;  // + mound, - ditch
    bool linear;
  };
  for (const Feature& feature :
       {Feature{"mound", 1.2, false}, Feature{"ditch", -0.8, true}, Feature{"bank", 0.5, true}}) {
    const ElevationGrid g = modelGrid(121, 1.0, [&](double x, double y) {
      const double d2 = feature.linear ? x * x : x * x + y * y;
      return 80.0 + 0.05 * x - 0.04 * y + feature.height * std::exp(-d2 / (2 * 2.5 * 2.5));
    });
    const int margin = 30;
    const Field f = localRelief(g, margin, 20.0);
    const int w = 121 - 2 * margin;
    const float centre = f[(w / 2) * w + w / 2];
    EXPECT_GT(centre * feature.height, 0.5 * feature.height * feature.height) << feature.name << ": " << centre;
    // Far from the feature the trend is the ground: a plane leaves nothing.
    EXPECT_NEAR(f[0], 0.0, 0.05) << feature.name;
  }
}

TEST(Views, NoDataStaysTransparentAndGapsDoNotSpreadNaN) {
  ElevationGrid g = modelGrid(80, 1.0, earthworks);
  for (int r = 0; r < 80; ++r)
    for (int c = 0; c < 30; ++c) g.z[r * 80 + c] = NAN;  // the west third has no data
  const int margin = 12;
  for (View v : {View::Hillshade, View::Detail, View::Slrm, View::Svf, View::Combined}) {
    const Rgba img = renderView(v, g, margin);
    const int w = 80 - 2 * margin;
    ASSERT_EQ(img.width, w);
    for (int r = 0; r < w; ++r) {
      EXPECT_EQ(img.pixels[(r * w + 0) * 4 + 3], 0) << viewName(v);
      EXPECT_EQ(img.pixels[(r * w + w - 1) * 4 + 3], 255) << viewName(v);
      EXPECT_EQ(img.pixels[(r * w + (30 - margin)) * 4 + 3], 255) << viewName(v) << " at the edge of the data";
    }
  }
}

}  // namespace
}  // namespace corvane::relief
