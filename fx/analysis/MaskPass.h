// The mask field: subject coverage and luma of the current input (the mask draw), blurred
// into a soft and a wide copy (two blur draws; for the whole frame, whose blurs are 1
// everywhere, the mask draw writes them), then smoothed over time into the mask field
// pair, whose newest member is the frame's mask field.
#pragma once

#include "AnalysisProgram.h"
#include "FieldSet.h"

namespace fx {

class MaskPass {
 public:
  static constexpr int kWholeFrame = 2;

  struct Inputs {
    GLuint input = 0;  // the current input
    float maxU = 1.f, maxV = 1.f;
    int maskMode = 0;  // 0 alpha, 1 luma key, kWholeFrame
    float lumaKey = 0.12f;
    float amin = 1.f;  // the weight small changes follow per frame
  };

  // The programs: mask sampling, blur and smoothing.
  bool CompileSampling();
  bool CompileBlur();
  bool CompileSmoothing();
  void Release();

  void Run(FieldSet& fields, const Inputs& in, const ffglex::FFGLScreenQuad& quad);

 private:
  AnalysisProgram sampling_;
  AnalysisProgram blur_;
  AnalysisProgram smoothing_;
};

}  // namespace fx
