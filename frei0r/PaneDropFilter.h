// What the frei0r filter is: its identity as clients list it, and the effect it runs.
#pragma once

#include <memory>

#include "Effect.h"

namespace frei0r {

// GStreamer names the element after it: "frei0r-filter-tesk-panedrop".
inline constexpr const char* kFilterName = "Tesk PaneDrop";
inline constexpr const char* kFilterAuthor = "Tesk";
inline constexpr const char* kFilterExplanation =
    "The picture as panes of glass that fall, spin, flip, shatter and bounce. Every "
    "parameter is 0..1: a range maps linearly onto its range, an option of n labels picks "
    "label round(v * (n - 1)).";
inline constexpr int kFilterMajorVersion = 1;
inline constexpr int kFilterMinorVersion = 0;

// A new effect, no GL made, its clock on the time the client gives.
std::unique_ptr<ffglqs::Effect> MakeEffect();

}  // namespace frei0r
