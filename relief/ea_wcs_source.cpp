/*
 * Fills an elevation window from 1 m terrain-model blocks fetched as GeoTIFF over WCS and
 * addressed in National Grid metres. serves accepts windows from kEaMinZoom up whose centre lies
 * inside a longitude–latitude box, and only when GDAL is present. fillWithin projects a lattice of
 * pixel positions through a per-thread GDAL transformation and interpolates each pixel's position
 * from it. It then starts every needed block through blocks_ so they load in parallel, waits for
 * them within the limit and samples each pixel bilinearly. loadBlock tries the disk cache before
 * fetching, and readGeoTiff decodes through a GDAL in-memory file.
 */
#include "relief/ea_wcs_source.h"

#include "relief/gdal_library.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

namespace corvane::relief {
namespace {

// NaN marks a missing height. Any missing sample makes the bilinear sum NaN, and such pixels are
// left untouched in the grid.
constexpr float kNoData = std::numeric_limits<float>::quiet_NaN();
constexpr const char* kCoverage = "13787b9a-26a4-4775-8523-806d13af58fc";
// Order is west longitude, south latitude, east longitude, north latitude, as serves compares
// them.
constexpr double kEngland[4] = {-6.42, 49.86, 1.77, 55.82};
constexpr int kLattice = 16;  // National Grid positions are projected every 16 pixels and interpolated

// Returns true when the first non-blank character is '<', so a text reply from the server is
// refused before GDAL sees it. An empty or all-blank input gives false.
bool looksLikeXml(const std::string& bytes) {
  for (char c : bytes) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    return c == '<';
  }
  return false;
}

// WGS84 longitude/latitude to National Grid metres; one per thread, since a
// transformation may not be shared.
class NationalGrid {
 public:
  // WGS84 to National Grid, both set to traditional GIS order so x is longitude in and easting
  // out. If any step fails the transformation stays null, and fillWithin then reports a failure.
  explicit NationalGrid(const GdalLibrary& gdal) : gdal_(gdal) {
    OGRSpatialReferenceH wgs = gdal.newSpatialReference(nullptr), bng = gdal.newSpatialReference(nullptr);
    if (wgs && bng && gdal.importFromEpsg(wgs, 4326) == OGRERR_NONE && gdal.importFromEpsg(bng, 27700) == OGRERR_NONE) {
      gdal.setAxisMappingStrategy(wgs, OAMS_TRADITIONAL_GIS_ORDER);
      gdal.setAxisMappingStrategy(bng, OAMS_TRADITIONAL_GIS_ORDER);
      transform_ = gdal.newTransformation(wgs, bng);
    }
    if (wgs) gdal.destroySpatialReference(wgs);
    if (bng) gdal.destroySpatialReference(bng);
  }
  NationalGrid(const NationalGrid&) = delete;
  NationalGrid& operator=(const NationalGrid&) = delete;
  ~NationalGrid() {
    if (transform_) gdal_.destroyTransformation(transform_);
  }
  OGRCoordinateTransformationH transform() const { return transform_; }

 private:
  const GdalLibrary& gdal_;
  OGRCoordinateTransformationH transform_ = nullptr;
};

OGRCoordinateTransformationH toNationalGrid(const GdalLibrary& gdal) {
  // The transformation is built on each thread's first call, with the library passed then, and
  // destroyed when that thread ends.
  thread_local NationalGrid grid(gdal);
  return grid.transform();
}

}  // namespace

float GridBlock::valueAt(double east, double north) const {
  // north0 is the top edge and rows run southwards, hence north0 - north. For example, with east0
  // = 400000 and 1 m pixels, east 400010.5 falls in column 10. Anything outside the block reads as
  // missing.
  const double col = std::floor((east - east0) / pixelWidth), row = std::floor((north0 - north) / pixelHeight);
  if (col < 0 || row < 0 || col >= width || row >= height) return kNoData;
  return z[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(col)];
}

std::optional<GridBlock> readGeoTiff(const std::string& bytes) {
  if (bytes.size() < 8 || looksLikeXml(bytes)) return std::nullopt;
  const GdalLibrary* gdal = gdalLibrary();
  if (!gdal) return std::nullopt;
  static std::atomic<unsigned> serial{0};
  // Each call gets its own in-memory file name, so decodes on several threads never collide.
  const std::string name = "/vsimem/corvane-ea-" + std::to_string(serial++) + ".tif";
  // FALSE leaves the buffer with the caller, so bytes must outlive the dataset; the unlink below
  // comes before this function returns.
  VSILFILE* file = gdal->fileFromMemBuffer(name.c_str(), reinterpret_cast<GByte*>(const_cast<char*>(bytes.data())),
                                           static_cast<vsi_l_offset>(bytes.size()), FALSE);
  if (!file) return std::nullopt;
  gdal->closeFile(file);
  // The quiet handler keeps GDAL from printing on bad input; every path below reaches
  // popErrorHandler.
  gdal->pushErrorHandler(gdal->quietErrorHandler);
  std::optional<GridBlock> out;
  const char* const drivers[] = {"GTiff", nullptr};
  GDALDatasetH ds = gdal->openEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr);
  if (ds && gdal->rasterCount(ds) >= 1) {
    double gt[6];
    GridBlock block;
    block.width = gdal->rasterXSize(ds);
    block.height = gdal->rasterYSize(ds);
    // Only north-up grids without rotation are accepted: positive pixel width, negative pixel
    // height, and neither side above 8192 pixels.
    if (gdal->geoTransform(ds, gt) == CE_None && gt[2] == 0 && gt[4] == 0 && gt[1] > 0 && gt[5] < 0 &&
        block.width > 0 && block.height > 0 && block.width <= 8192 && block.height <= 8192) {
      block.east0 = gt[0];
      block.north0 = gt[3];
      block.pixelWidth = gt[1];
      block.pixelHeight = -gt[5];
      block.z.resize(static_cast<std::size_t>(block.width) * block.height);
      GDALRasterBandH band = gdal->rasterBand(ds, 1);
      int hasNoData = 0;
      const double noData = gdal->noDataValue(band, &hasNoData);
      if (gdal->rasterIO(band, GF_Read, 0, 0, block.width, block.height, block.z.data(), block.width, block.height,
                         GDT_Float32, 0, 0) == CE_None) {
        // The file's own no-data value and heights outside -1000 to 10000 m become NaN. A NaN
        // no-data value needs its own test because NaN never compares equal.
        for (float& v : block.z)
          if ((hasNoData && (v == float(noData) || (std::isnan(noData) && std::isnan(v)))) || v < -1000.0f ||
              v > 10000.0f)
            v = kNoData;
        out = std::move(block);
      }
    }
  }
  if (ds) gdal->close(ds);
  gdal->popErrorHandler();
  gdal->unlink(name.c_str());
  return out;
}

std::string eaCoverageUrl(const std::string& origin, double east, double north) {
  auto metres = [](double v) { return std::to_string(static_cast<long long>(std::llround(v))); };
  // The URL covers one block square from the given corner, rounded to whole metres. loadBlock also
  // uses it as the disk-cache key.
  return origin + "/geoservices/datasets/" + kCoverage + "/wcs?service=WCS&version=2.0.1&request=GetCoverage" +
         "&coverageId=" + kCoverage + ":Lidar_Composite_Elevation_DTM_1m" + "&subset=E(" + metres(east) + "," +
         metres(east + kEaBlockMetres) + ")&subset=N(" + metres(north) + "," + metres(north + kEaBlockMetres) +
         ")&format=image/tiff";
}

EaWcsSource::EaWcsSource(std::string origin, Fetcher fetch, std::shared_ptr<DiskCache> cache)
    : origin_(std::move(origin)), fetch_(std::move(fetch)), cache_(std::move(cache)) {}

bool EaWcsSource::serves(const PixelWindow& w) const {
  if (origin_.empty() || w.z < kEaMinZoom) return false;
  const double lon = pixelLongitude(w.z, w.x0 + w.width / 2.0), lat = pixelLatitude(w.z, w.y0 + w.height / 2.0);
  // Without GDAL the model cannot be read, and the terrain tiles serve England too.
  return lon > kEngland[0] && lon < kEngland[2] && lat > kEngland[1] && lat < kEngland[3] && gdalLibrary();
}

namespace {

using Loaded = BlockStore<GridBlock>::Loaded;

// Owns what it uses: a load may finish after the tile that started it has given up.
Loaded loadBlock(const std::string& origin, const Fetcher& fetch, const std::shared_ptr<DiskCache>& cache,
                 std::int64_t bx, std::int64_t by) {
  // The block's south-west corner is the block index times kEaBlockMetres.
  const std::string url = eaCoverageUrl(origin, bx * kEaBlockMetres, by * kEaBlockMetres);
  // A cached file that no longer decodes is not trusted; the block is fetched again.
  if (cache)
    if (auto bytes = cache->get(url))
      if (auto block = readGeoTiff(*bytes)) return {std::make_shared<const GridBlock>(std::move(*block)), true};
  FetchResult got = fetch(url);
  // "Nothing here" is kept, but only for kMissingBlockRetry, after which BlockStore lets the next
  // request load it again.
  if (got.status == 404 || got.status == 204) return {nullptr, true, kMissingBlockRetry};
  // Other statuses are not kept, so the next window that needs this block asks the server again.
  if (got.status != 200) return {nullptr, false};
  auto block = readGeoTiff(got.body);
  if (!block) return {nullptr, false};  // a WCS error document or a damaged file: not kept
  // Only bytes that decoded are written to the disk cache.
  if (cache) cache->put(url, got.body);
  return {std::make_shared<const GridBlock>(std::move(*block)), true};
}

// Floor rather than truncation, so positions just below a block edge, and negative ones, fall in
// the block below.
std::int64_t blockOf(double metres) { return static_cast<std::int64_t>(std::floor(metres / kEaBlockMetres)); }

}  // namespace

FillResult EaWcsSource::fill(const PixelWindow& w, ElevationGrid& grid) { return fillWithin(w, grid, FillLimit{}); }

FillResult EaWcsSource::fillWithin(const PixelWindow& w, ElevationGrid& grid, const FillLimit& limit) {
  const GdalLibrary* gdal = gdalLibrary();
  OGRCoordinateTransformationH transform = gdal ? toNationalGrid(*gdal) : nullptr;
  if (!transform) return FillResult::Failed;
  // National Grid positions on a lattice fixed to the global pixel grid, so
  // neighbouring tiles interpolate the same points.
  const std::int64_t lx0 = static_cast<std::int64_t>(std::floor(double(w.x0) / kLattice));
  const std::int64_t ly0 = static_cast<std::int64_t>(std::floor(double(w.y0) / kLattice));
  const int nx = static_cast<int>((w.x0 + w.width) / kLattice - lx0 + 2);
  const int ny = static_cast<int>((w.y0 + w.height) / kLattice - ly0 + 2);
  std::vector<double> east(static_cast<std::size_t>(nx) * ny), north(east.size());
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      // The arrays first hold longitude and latitude; the transform below rewrites them in place
      // to easting and northing.
      east[j * nx + i] = pixelLongitude(w.z, double((lx0 + i) * kLattice));
      north[j * nx + i] = pixelLatitude(w.z, double((ly0 + j) * kLattice));
    }
  if (!gdal->transform(transform, static_cast<int>(east.size()), east.data(), north.data(), nullptr))
    return FillResult::Failed;

  // The National Grid position of pixel (c, r), between the lattice points around it.
  auto position = [&](int r, int c, double& e, double& n) {
    // Pixel centres in lattice units. In the example above, column 0 gives fx = 1000.5 / 16 - 62 ≈
    // 0.53 and the last column gives about 16.47, so i + 1 stays within nx = 18.
    const double fy = (double(w.y0 + r) + 0.5) / kLattice - double(ly0);
    const double fx = (double(w.x0 + c) + 0.5) / kLattice - double(lx0);
    const int j = static_cast<int>(fy), i = static_cast<int>(fx);
    const double ty = fy - j, tx = fx - i;
    auto lerp = [&](const std::vector<double>& v) {
      const double top = v[j * nx + i] * (1 - tx) + v[j * nx + i + 1] * tx;
      const double bottom = v[(j + 1) * nx + i] * (1 - tx) + v[(j + 1) * nx + i + 1] * tx;
      return top * (1 - ty) + bottom * ty;
    };
    e = lerp(east);
    n = lerp(north);
  };
  // Every block the window reads (each pixel's four 1 m samples), asked for at once.
  std::map<std::pair<std::int64_t, std::int64_t>, std::shared_future<Loaded>> pending;
  // Consecutive pixels usually touch the same blocks, so a pixel whose corner blocks match the
  // previous one skips the map lookups.
  std::pair<std::int64_t, std::int64_t> seen[2] = {{INT64_MIN, INT64_MIN}, {INT64_MIN, INT64_MIN}};
  for (int r = 0; r < w.height; ++r)
    for (int c = 0; c < w.width; ++c) {
      double e, n;
      position(r, c, e, n);
      // se and sn place the 1 m sample centres around the point at se + 0.5 and se + 1.5, and
      // likewise for north. The two corner pairs combine into up to four blocks.
      const double se = std::floor(e - 0.5), sn = std::floor(n - 0.5);
      const std::pair<std::int64_t, std::int64_t> corners[2] = {{blockOf(se + 0.5), blockOf(sn + 0.5)},
                                                                {blockOf(se + 1.5), blockOf(sn + 1.5)}};
      if (corners[0] == seen[0] && corners[1] == seen[1]) continue;
      seen[0] = corners[0];
      seen[1] = corners[1];
      for (std::int64_t bx : {corners[0].first, corners[1].first})
        for (std::int64_t by : {corners[0].second, corners[1].second}) {
          if (pending.count({bx, by})) continue;
          // The lambda copies origin, fetcher and cache, because BlockStore may finish the load
          // after this fill has returned.
          pending[{bx, by}] = blocks_.start(std::to_string(bx) + "/" + std::to_string(by),
                                            [origin = origin_, fetch = fetch_, cache = cache_, bx, by] {
                                              return loadBlock(origin, fetch, cache, bx, by);
                                            });
        }
    }
  std::map<std::pair<std::int64_t, std::int64_t>, std::shared_ptr<const GridBlock>> used;
  bool failed = false, any = false;
  for (auto& [key, result] : pending) {
    // A block not ready within the limit is left out of used, so its pixels read as missing and
    // the result is Failed.
    if (!limit.wait(result)) {
      failed = true;  // not in time: its pixels stay empty
      continue;
    }
    const Loaded& loaded = result.get();
    // A null block that is kept is a confirmed gap, not a failure; only an unkept null counts as
    // failed.
    if (!loaded.block && !loaded.keep) failed = true;
    used[key] = loaded.block;
  }
  std::pair<std::int64_t, std::int64_t> lastKey{INT64_MIN, INT64_MIN};
  const GridBlock* last = nullptr;
  auto sample = [&](double e, double n) -> float {
    const auto key = std::make_pair(blockOf(e), blockOf(n));
    if (key != lastKey) {
      auto it = used.find(key);
      lastKey = key;
      last = it == used.end() ? nullptr : it->second.get();
    }
    return last ? last->valueAt(e, n) : kNoData;
  };
  for (int r = 0; r < w.height; ++r) {
    for (int c = 0; c < w.width; ++c) {
      double e, n;
      position(r, c, e, n);
      // Bilinear between the four 1 m samples around the point.
      const double se = std::floor(e - 0.5), sn = std::floor(n - 0.5);
      const double ae = e - 0.5 - se, an = n - 0.5 - sn;
      float v00, v10, v01, v11;
      const float here = sample(se + 0.5, sn + 0.5);
      const GridBlock* b = last;
      // col and row index the first sample in that block. The fast path needs row >= 1 because the
      // sample to the north is one row up, at p[-width], and needs col + 1 < width for the one to
      // the east.
      const double col = b ? se + 0.5 - b->east0 : -1, row = b ? b->north0 - (sn + 0.5) : -1;
      if (b && b->pixelWidth == 1.0 && b->pixelHeight == 1.0 && col >= 0 && row >= 1 && col + 1 < b->width &&
          row < b->height) {
        // All four 1 m samples in one block: read them straight from its rows.
        const float* p = &b->z[static_cast<std::size_t>(row) * b->width + static_cast<std::size_t>(col)];
        v00 = p[0];
        v10 = p[1];
        v01 = p[-b->width];
        v11 = p[-b->width + 1];
      } else {
        v00 = here;
        v10 = sample(se + 1.5, sn + 0.5);
        v01 = sample(se + 0.5, sn + 1.5);
        v11 = sample(se + 1.5, sn + 1.5);
      }
      // ae and an are the point's fractions between samples in [0, 1). For example, ae = 0.25 and
      // an = 0 give 0.75 × v00 + 0.25 × v10.
      const double v = (v00 * (1 - ae) + v10 * ae) * (1 - an) + (v01 * (1 - ae) + v11 * ae) * an;
      if (!std::isnan(v)) {
        grid.z[static_cast<std::size_t>(r) * w.width + c] = float(v);
        any = true;
      }
    }
  }
  // Any failed block makes the whole window Failed even if some pixels were filled. Otherwise it
  // is Filled when at least one pixel got a height, and NoData when none did.
  if (failed) return FillResult::Failed;
  return any ? FillResult::Filled : FillResult::NoData;
}

}  // namespace corvane::relief
