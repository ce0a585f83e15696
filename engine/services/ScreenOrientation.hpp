#pragma once

namespace tp::engine {

// A screen orientation, or AutoRotation: follow the device among the allowed orientations.
enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

}  // namespace tp::engine
