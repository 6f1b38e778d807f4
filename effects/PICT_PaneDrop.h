// Tesk PaneDrop: the input picture as panes of glass that fall, spin, flip, shatter
// and bounce.
#pragma once

#include "FXBase.h"

class PICT_PaneDrop : public FXBase {
 public:
  PICT_PaneDrop();
};
