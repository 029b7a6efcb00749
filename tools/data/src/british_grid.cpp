#include "british_grid.h"

#include <proj.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace corvane::data {

struct BritishGrid::Impl {
    PJ_CONTEXT* context = nullptr;
    PJ* transform = nullptr;
};

namespace {

std::string lastError(PJ_CONTEXT* context) {
    const char* text = proj_context_errno_string(context, proj_context_errno(context));
    return text ? text : "unknown error";
}

// The first operation in PROJ's order of accuracy that uses no grid and is not a ballpark guess.
PJ* gridlessOperation(PJ_CONTEXT* context) {
    PJ* source = proj_create(context, "EPSG:27700");
    PJ* target = proj_create(context, "EPSG:4326");
    PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(context, nullptr);
    PJ* chosen = nullptr;
    if (source && target && factory) {
        proj_operation_factory_context_set_grid_availability_use(context, factory, PROJ_GRID_AVAILABILITY_IGNORED);
        proj_operation_factory_context_set_spatial_criterion(context, factory, PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
        PJ_OBJ_LIST* operations = proj_create_operations(context, source, target, factory);
        int count = operations ? proj_list_get_count(operations) : 0;
        for (int i = 0; i < count && !chosen; ++i) {
            PJ* op = proj_list_get(context, operations, i);
            if (op && proj_coordoperation_get_grid_used_count(context, op) == 0 &&
                !proj_coordoperation_has_ballpark_transformation(context, op))
                chosen = op;
            else if (op)
                proj_destroy(op);
        }
        if (operations) proj_list_destroy(operations);
    }
    if (factory) proj_operation_factory_context_destroy(factory);
    if (source) proj_destroy(source);
    if (target) proj_destroy(target);
    if (!chosen) return nullptr;
    // Longitude first, in degrees, whatever the axis order of EPSG:4326.
    PJ* normalised = proj_normalize_for_visualization(context, chosen);
    proj_destroy(chosen);
    return normalised;
}

}  // namespace

BritishGrid::BritishGrid() : impl_(new Impl) {
    impl_->context = proj_context_create();
    if (!impl_->context) {
        delete impl_;
        throw std::runtime_error("PROJ could not start");
    }
    proj_context_set_enable_network(impl_->context, 0);
    proj_log_level(impl_->context, PJ_LOG_NONE);  // candidates needing absent grids are skipped, not errors
    impl_->transform = gridlessOperation(impl_->context);
    if (!impl_->transform) {
        std::string why = lastError(impl_->context);
        proj_context_destroy(impl_->context);
        delete impl_;
        throw std::runtime_error("PROJ has no transformation from EPSG:27700 to EPSG:4326: " + why);
    }
}

BritishGrid::~BritishGrid() {
    proj_destroy(impl_->transform);
    proj_context_destroy(impl_->context);
    delete impl_;
}

LonLat BritishGrid::toWgs84(double easting, double northing) const {
    if (!std::isfinite(easting) || !std::isfinite(northing))
        throw std::runtime_error("grid position is not a pair of finite numbers");
    proj_errno_reset(impl_->transform);
    PJ_COORD out = proj_trans(impl_->transform, PJ_FWD, proj_coord(easting, northing, 0, 0));
    if (proj_errno(impl_->transform) || !std::isfinite(out.lpzt.lam) || !std::isfinite(out.lpzt.phi))
        throw std::runtime_error("grid position " + std::to_string(easting) + ", " + std::to_string(northing) +
                                 " cannot be transformed: " + lastError(impl_->context));
    return {out.xy.x, out.xy.y};
}

}  // namespace corvane::data
