// British National Grid (EPSG:27700) easting/northing to WGS84 longitude/latitude, with PROJ.
#pragma once

namespace corvane::data {

struct LonLat {
    double lon, lat;
};

// Uses the most accurate transformation that needs no grid file, so the result is the same on
// every machine whatever PROJ data happens to be installed (a few metres from the OSTN15 answer).
class BritishGrid {
public:
    BritishGrid();
    ~BritishGrid();
    BritishGrid(const BritishGrid&) = delete;
    BritishGrid& operator=(const BritishGrid&) = delete;

    // Throws std::runtime_error when the position cannot be transformed.
    LonLat toWgs84(double easting, double northing) const;

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace corvane::data
