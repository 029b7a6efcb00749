#include "british_grid.h"

#include <proj.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace corvane::data {

namespace {

// The seven-parameter OSGB36 to WGS84 transformation (EPSG:1314, about 2 m), written out so the
// result never depends on which PROJ grids a machine happens to have: the OSTN15 grid is often
// missing, and without it PROJ may fall back to a ballpark shift 100 m off.
constexpr const char* kPipeline =
    "+proj=pipeline"
    " +step +inv +proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy"
    " +step +proj=push +v_3"
    " +step +proj=cart +ellps=airy"
    " +step +proj=helmert +x=446.448 +y=-125.157 +z=542.06 +rx=0.15 +ry=0.247 +rz=0.842 +s=-20.489"
    " +convention=position_vector"
    " +step +inv +proj=cart +ellps=WGS84"
    " +step +proj=pop +v_3"
    " +step +proj=unitconvert +xy_in=rad +xy_out=deg";

}  // namespace

struct BritishGrid::Impl {
  PJ_CONTEXT* ctx = nullptr;
  PJ* op = nullptr;
};

BritishGrid::BritishGrid() : impl_(new Impl) {
  impl_->ctx = proj_context_create();
  if (impl_->ctx) {
    proj_context_set_enable_network(impl_->ctx, 0);
    impl_->op = proj_create(impl_->ctx, kPipeline);
  }
  if (!impl_->op) {
    std::string why = impl_->ctx ? proj_context_errno_string(impl_->ctx, proj_context_errno(impl_->ctx)) : "no context";
    if (impl_->ctx) proj_context_destroy(impl_->ctx);
    delete impl_;
    throw std::runtime_error("PROJ cannot set up the British National Grid transformation: " + why);
  }
}

BritishGrid::~BritishGrid() {
  proj_destroy(impl_->op);
  proj_context_destroy(impl_->ctx);
  delete impl_;
}

LonLat BritishGrid::toWgs84(double easting, double northing) const {
  if (!std::isfinite(easting) || !std::isfinite(northing))
    throw std::runtime_error("British National Grid position is not a number");
  PJ_COORD in = proj_coord(easting, northing, 0, 0);
  PJ_COORD out = proj_trans(impl_->op, PJ_FWD, in);
  if (!std::isfinite(out.lpz.lam) || !std::isfinite(out.lpz.phi) || out.xyzt.x == HUGE_VAL)
    throw std::runtime_error("PROJ cannot transform easting " + std::to_string(easting) + ", northing " +
                             std::to_string(northing));
  return {out.lpz.lam, out.lpz.phi};
}

}  // namespace corvane::data
