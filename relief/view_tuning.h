// The settings of the enhanced views, in one place so they can be read and
// tuned together.
#pragma once

namespace corvane::relief::tuning {

// Shade: the ground lit from four directions (north-west, west, south-west and
// north) at 45 degrees, each weighted by how squarely it falls along the
// slope, so no direction of earthwork disappears as it does under one sun.
inline constexpr double kShadeAltitude = 45.0;

// Detail: the same four lights, but low (25 degrees) on ground exaggerated
// three times. A 5 degree slope, the side of a bank or ditch a few tens of
// centimetres deep on 1 m ground, then sits about 50 grey levels from flat
// ground (13 in Shade), so faint earthworks stand out. The price: a slope
// turned away from the light is in full shadow once its exaggerated angle
// passes the sun's, from about 9 degrees of real slope, so hillsides lose their
// detail; this view is for reading earthworks close up.
inline constexpr double kDetailAltitude = 25.0;
inline constexpr double kDetailExaggeration = 3.0;

// Local relief: the ground minus its trend, a Gaussian low-pass whose reach
// (two standard deviations) is 20 m; shown from -1 m (blue) to +1 m (red).
inline constexpr double kLocalReliefRadius = 20.0;
inline constexpr double kLocalReliefRange = 1.0;

// Sky-view factor: horizons along 16 directions out to 10 m; shown from
// 0.75 (black) to 1 (white), the span earthworks occupy on 1 m ground.
inline constexpr int kSkyViewDirections = 16;
inline constexpr double kSkyViewRadius = 10.0;
inline constexpr double kSkyViewDark = 0.75;

// Zoom: the radii above are ground distances chosen for 1 m ground seen at zoom
// 16 and 17 (pixels of about 1.5 and 0.75 m in Britain). Below zoom 16 they grow
// with the pixel, doubling per zoom, so they reach as many pixels as at 16: at
// zoom 14, 40 m for sky-view and 80 m for local relief (7 and 14 pixels of about
// 6 m). Held at 10 m and 20 m they would span 1-2 and 3-4 pixels, within the
// ground's own smoothing at that scale, and both views would be nearly blank.
// The price: at zooms 14 and 15 the views show larger forms (field banks,
// hollow ways, barrows) rather than small earthworks, which those pixels cannot
// show anyway. The display ranges stay, so the views read alike across zooms.
inline constexpr int kRadiusZoom = 16;
constexpr double radiusScale(int zoom) { return zoom >= kRadiusZoom ? 1.0 : double(1 << (kRadiusZoom - zoom)); }

// Combined: sky-view as the base, multiplied by slope (white flat, black at
// 45 degrees) at half strength, then the shade laid over at 40%.
inline constexpr double kCombinedSlopeSpan = 45.0;
inline constexpr double kCombinedSlopeWeight = 0.5;
inline constexpr double kCombinedShadeWeight = 0.4;

// Sources: where England's 1 m model has no ground (past the borders with Wales and Scotland,
// out at sea, its own holes) the terrain tiles fill in, eased into the model over 20 m, the
// reach of local relief, so its trend never meets a step. Half a metre between the two models
// then tilts the ground by under 2 degrees across the band, a few grey levels in shade, where
// it would otherwise draw a cliff one pixel wide. The price: a tile's 1 m ground is read 20 m
// wider on every side.
inline constexpr double kSourceBlendMetres = 20.0;

}  // namespace corvane::relief::tuning
