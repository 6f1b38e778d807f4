/*
 * Joins prelude and pass body into one fragment source, prelude first so the body can use its
 * declarations.
 */
#include "AnalysisProgram.h"

#include <string>

#include "shaders/AnalysisPrelude.h"
#include "shaders/FullScreen.h"

namespace fx {

bool AnalysisProgram::Compile(const char* body) {
  return shader_.Compile(kFullScreenVS, std::string(kAnalysisPreludeFS) + body);
}

}  // namespace fx
