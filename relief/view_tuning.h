// The settings of the enhanced views, in one place so they can be read and
// tuned together.
#pragma once

namespace corvane::relief::tuning {

// Shade: the ground lit from four directions (north-west, west, south-west and
// north) at 45 degrees, each slope weighted towards the light that runs across
// it, so no direction of earthwork disappears as it does under a single sun.
inline constexpr double kShadeAltitude = 45.0;

// Detail: the same four lights, but low (25 degrees) on ground exaggerated
// three times. A low sun lengthens the shading of slopes of a few degrees, and
// the exaggeration turns banks and ditches of 20-50 cm on 1 m ground into
// shading differences of tens of grey levels; real hillsides saturate, which
// is the price of seeing the faint ones. Tried on synthetic banks 30 cm high:
// 2x left them at a few grey levels, 4x blacked out slopes above ~12 degrees.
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

// Combined: sky-view as the base, multiplied by slope (white flat, black at
// 45 degrees) at half strength, then the shade laid over at 40%.
inline constexpr double kCombinedSlopeSpan = 45.0;
inline constexpr double kCombinedSlopeWeight = 0.5;
inline constexpr double kCombinedShadeWeight = 0.4;

}  // namespace corvane::relief::tuning
