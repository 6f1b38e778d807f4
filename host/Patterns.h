// Built-in moving pictures, deterministic functions of time, so renders without
// media (and tests) repeat exactly. Both give straight alpha.
#pragma once

#include "Image.h"

namespace host {

// A full-frame, opaque, colourful scene: a drifting gradient, a grid and moving shapes.
Image SceneFrame(Size size, double seconds);

// A keyed figure walking across a transparent background: a person-like silhouette,
// alpha 1 inside and 0 outside with a soft edge about a pixel and a half wide.
Image FigureFrame(Size size, double seconds);

}  // namespace host
