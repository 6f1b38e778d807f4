// A full-screen quad of two triangles: position (location 0, clip space) and texture
// coordinate (location 1, 0..1).
#pragma once

#include "GLObjects.h"

namespace ffglex {

class FFGLScreenQuad {
 public:
  void Initialise();
  // Draws with the bound program; leaves no vertex array or buffer bound.
  void Draw() const;
  void Release();

 private:
  VertexArray vao_;
  Buffer vertices_;
};

}  // namespace ffglex
