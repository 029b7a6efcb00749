// British National Grid (OSGB36, EPSG:27700) eastings and northings to WGS84 longitude and latitude.
#pragma once

namespace corvane::data {

struct LonLat {
  double lon, lat;
};

class BritishGrid {
 public:
  BritishGrid();
  ~BritishGrid();
  BritishGrid(const BritishGrid&) = delete;
  BritishGrid& operator=(const BritishGrid&) = delete;

  // Throws std::runtime_error when PROJ cannot transform the point.
  LonLat toWgs84(double easting, double northing) const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace corvane::data
