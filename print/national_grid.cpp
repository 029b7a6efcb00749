/*
 * Converts WGS84 latitude and longitude into British National Grid eastings and northings, and
 * formats them as a lettered grid reference. A point goes to Earth-centred Cartesian coordinates
 * on the WGS84 ellipsoid, through the Helmert shift into OSGB36, back to latitude and longitude on
 * the Airy 1830 ellipsoid, and then through the Transverse Mercator series. gridReference
 * range-checks the result and derives the two square letters from the 100 km indices.
 */
#include "print/national_grid.h"

#include <cmath>
#include <cstdio>

namespace corvane::print {
namespace {

constexpr double kDeg = M_PI / 180.0;
constexpr double kArcSecond = kDeg / 3600.0;

struct Ellipsoid {
  double a, b;
};
constexpr Ellipsoid kWgs84{6378137.0, 6356752.314245};
constexpr Ellipsoid kAiry1830{6377563.396, 6356256.909};

struct Cartesian {
  double x, y, z;
};

// Height above the ellipsoid is taken as zero, so every point is treated as lying on the
// ellipsoid's surface.
Cartesian toCartesian(double lat, double lon, const Ellipsoid& e) {
  const double e2 = 1 - (e.b * e.b) / (e.a * e.a);
  const double nu = e.a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
  return {nu * std::cos(lat) * std::cos(lon), nu * std::cos(lat) * std::sin(lon), (1 - e2) * nu * std::sin(lat)};
}

void toGeodetic(const Cartesian& c, const Ellipsoid& e, double& lat, double& lon) {
  const double e2 = 1 - (e.b * e.b) / (e.a * e.a);
  const double p = std::hypot(c.x, c.y);
  lon = std::atan2(c.y, c.x);
  lat = std::atan2(c.z, p * (1 - e2));
  // A fixed ten rounds of the latitude iteration, with no convergence test; height is not
  // recovered.
  for (int i = 0; i < 10; ++i) {
    const double nu = e.a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
    lat = std::atan2(c.z + e2 * nu * std::sin(lat), p);
  }
}

// WGS84 to OSGB36: the Ordnance Survey's seven-parameter Helmert transformation.
Cartesian helmertToOsgb36(const Cartesian& c) {
  constexpr double tx = -446.448, ty = 125.157, tz = -542.060, s = 20.4894e-6;
  constexpr double rx = -0.1502 * kArcSecond, ry = -0.2470 * kArcSecond, rz = -0.8421 * kArcSecond;
  return {tx + (1 + s) * c.x - rz * c.y + ry * c.z, ty + rz * c.x + (1 + s) * c.y - rx * c.z,
          tz - ry * c.x + rx * c.y + (1 + s) * c.z};
}

}  // namespace

// Transverse Mercator of the National Grid, as in the Ordnance Survey's "A guide to coordinate systems in Great
// Britain".
GridPoint toNationalGrid(double latDeg, double lonDeg) {
  double lat = 0, lon = 0;
  toGeodetic(helmertToOsgb36(toCartesian(latDeg * kDeg, lonDeg * kDeg, kWgs84)), kAiry1830, lat, lon);
  const double a = kAiry1830.a, b = kAiry1830.b, f0 = 0.9996012717;
  const double lat0 = 49 * kDeg, lon0 = -2 * kDeg, n0 = -100000, e0 = 400000;
  const double e2 = 1 - (b * b) / (a * a), n = (a - b) / (a + b), n2 = n * n, n3 = n2 * n;
  const double sinLat = std::sin(lat), cosLat = std::cos(lat), tanLat = std::tan(lat);
  const double nu = a * f0 / std::sqrt(1 - e2 * sinLat * sinLat);
  const double rho = a * f0 * (1 - e2) / std::pow(1 - e2 * sinLat * sinLat, 1.5);
  const double eta2 = nu / rho - 1;
  const double dl = lat - lat0, sl = lat + lat0;
  // m is the meridional arc from the true origin's latitude lat0 to lat, scaled by f0.
  const double m =
      b * f0 *
      ((1 + n + 1.25 * n2 + 1.25 * n3) * dl - (3 * n + 3 * n2 + 21.0 / 8 * n3) * std::sin(dl) * std::cos(sl) +
       (15.0 / 8 * n2 + 15.0 / 8 * n3) * std::sin(2 * dl) * std::cos(2 * sl) -
       35.0 / 24 * n3 * std::sin(3 * dl) * std::cos(3 * sl));
  const double c3 = cosLat * cosLat * cosLat, c5 = c3 * cosLat * cosLat, t2 = tanLat * tanLat, t4 = t2 * t2;
  const double i = m + n0, ii = nu / 2 * sinLat * cosLat, iii = nu / 24 * sinLat * c3 * (5 - t2 + 9 * eta2);
  const double iiia = nu / 720 * sinLat * c5 * (61 - 58 * t2 + t4);
  const double iv = nu * cosLat, v = nu / 6 * c3 * (nu / rho - t2);
  const double vi = nu / 120 * c5 * (5 - 18 * t2 + t4 + 14 * eta2 - 58 * t2 * eta2);
  // d is the longitude's offset from the central meridian lon0 in radians; easting and northing
  // are power series in it.
  const double d = lon - lon0, d2 = d * d, d3 = d2 * d, d4 = d3 * d, d5 = d4 * d, d6 = d5 * d;
  return {e0 + iv * d + v * d3 + vi * d5, i + ii * d2 + iii * d4 + iiia * d6};
}

std::optional<std::string> gridReference(double lat, double lon) {
  const GridPoint p = toNationalGrid(lat, lon);
  // The check is a negated conjunction, so a NaN coordinate is refused as well; the bounds are the
  // 700 km by 1300 km grid.
  if (!(p.east >= 0 && p.east < 700000 && p.north >= 0 && p.north < 1300000)) return std::nullopt;
  // Example: east 410000, north 170000 gives e100 4 and n100 1; first is 18 - 3 + 14 / 5 = 17 and
  // second is 90 % 25 + 4 = 19, which letter turns into S and U, giving SU 10000 70000.
  const int e100 = static_cast<int>(p.east / 100000), n100 = static_cast<int>(p.north / 100000);
  // The 500 km square letter, then the 100 km square letter, each from a 5 x 5 block without I.
  int first = (19 - n100) - (19 - n100) % 5 + (e100 + 10) / 5;
  int second = (19 - n100) * 5 % 25 + e100 % 5;
  auto letter = [](int index) { return static_cast<char>('A' + index + (index > 7 ? 1 : 0)); };
  char text[32];
  std::snprintf(text, sizeof text, "%c%c %05d %05d", letter(first), letter(second),
                static_cast<int>(std::fmod(p.east, 100000)), static_cast<int>(std::fmod(p.north, 100000)));
  return std::string(text);
}

}  // namespace corvane::print
