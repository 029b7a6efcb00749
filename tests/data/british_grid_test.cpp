#include "british_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace corvane::data;

// Ordnance Survey's worked example (Caister water tower) through the seven-parameter
// transformation: longitude first, in WGS84, and the same answer on every machine (an answer
// through the OSTN15 grid would differ by metres, beyond this tolerance).
TEST(BritishGrid, GridToWgs84) {
  BritishGrid grid;
  struct Case {
    double easting, northing, lon, lat;
  } cases[] = {
      {651409.903, 313177.270, 1.7160519, 52.6579786},
      {400000, 100000, -2.0013671, 50.7995606},  // near the grid's central meridian, 2° W
  };
  for (const Case& c : cases) {
    LonLat p = grid.toWgs84(c.easting, c.northing);
    EXPECT_NEAR(p.lon, c.lon, 5e-6) << c.easting << "," << c.northing;
    EXPECT_NEAR(p.lat, c.lat, 5e-6) << c.easting << "," << c.northing;
  }
  EXPECT_THROW(grid.toWgs84(std::numeric_limits<double>::quiet_NaN(), 100000), std::runtime_error);
  EXPECT_THROW(grid.toWgs84(1e30, 1e30), std::runtime_error);
}
