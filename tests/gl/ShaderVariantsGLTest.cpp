// Assembled effect shaders behind the real SDK prelude: every variant of realistic bodies
// compiles and links, the known faulty bodies do not, and the wrappers do what they are
// for (the pre/state clamp, the inertial ride, the motion reveal, a faithful pass-through,
// the layers met at the main pass's pixel).
#include "EffectParameters.h"
#include "GLTestSupport.h"
#include "ShaderAssembly.h"
#include "shaders/LayerEffectBody.h"
#include "shaders/PassThroughBody.h"
#include "shaders/StateEffectBody.h"

#include <array>
#include <functional>
#include <memory>

namespace {

using gltest::FloatTarget;
using gltest::FloatTexture;
using gltest::Program;
using gltest::SetSampler;
using gltest::SetUniform;

// Float results of a few operations on values below 1: a few float steps of error at most.
constexpr float kTolerance = 1e-6f;

// Baseline for the tests here: a pre table plus the engine's own motion parameters, with the other
// switches left at the defaults of ShaderSwitches. Turning on another switch here changes almost
// every test, so a variant is better made with With() at the place that needs it.
fx::ShaderSwitches PaneDropSwitches() {
  fx::ShaderSwitches switches;
  switches.preEnabled = true;
  switches.engineMotionParams = true;
  return switches;
}

// The switches come in by value, so the change is made to a copy and the caller's set stays as it
// was. Returning that copy lets a table of cases build each variant inside one expression.
fx::ShaderSwitches With(fx::ShaderSwitches switches,
                        const std::function<void(fx::ShaderSwitches&)>& change) {
  change(switches);
  return switches;
}

// One opaque texel: a uniform field or input.
std::unique_ptr<FloatTexture> Texel(float r, float g, float b, float a) {
  return std::make_unique<FloatTexture>(1, 1, std::vector<float>{r, g, b, a});
}

// Pixels are counted row by row with four floats each, so index 1 covers floats 4 to 7.
// EXPECT_NEAR does not stop the test, so every wrong channel gets reported. The tolerance is
// absolute: near 65000 neighbouring floats lie about 0.004 apart, so an expected value of that
// size must be met exactly.
void ExpectPixel(const std::vector<float>& pixels, size_t index, std::array<float, 4> expected) {
  for (size_t c = 0; c < 4; ++c)
    EXPECT_NEAR(pixels[index * 4 + c], expected[c], kTolerance) << "pixel " << index << " channel " << c;
}

class ShaderVariants : public gltest::GLTest {};

TEST_F(ShaderVariants, RealisticBodiesCompileAndKnownFaultsDoNot) {
  struct Case {
    const char* what;
    std::string body;
    fx::ShaderSwitches switches;
    // The list has to fit the switches of the same case: ParameterNames(false) goes with
    // engineMotionParams off, and ParameterNames(true, true) with make3D on.
    std::vector<std::string> names;
    const char* fault;  // nullptr: compiles; else a word the compile log must name
  };
  const Case cases[] = {
      {"pass-through with a pre table, built as PaneDrop", kPassThroughBodyFS, PaneDropSwitches(),
       gltest::ParameterNames(), nullptr},
      {"state effect with make-3D", kStateEffectBodyFS,
       With(PaneDropSwitches(),
            [](fx::ShaderSwitches& s) {
              s.preEnabled = false;
              s.stateEnabled = true;
              s.make3D = true;
            }),
       gltest::ParameterNames(true, true), nullptr},
      {"effect with its own Motion_Sens: no reveal, no Motion_Mode", kPassThroughBodyFS,
       With(PaneDropSwitches(), [](fx::ShaderSwitches& s) { s.engineMotionParams = false; }),
       gltest::ParameterNames(false), nullptr},
      {"layer effect with a pre table", kLayerEffectBodyFS,
       With(PaneDropSwitches(), [](fx::ShaderSwitches& s) { s.layerEnabled = true; }),
       gltest::ParameterNames(), nullptr},
      {"body that handles inertia itself", kPassThroughBodyFS,
       With(PaneDropSwitches(), [](fx::ShaderSwitches& s) { s.bodyHandlesInertia = true; }),
       gltest::ParameterNames(), nullptr},
      {"main written with a blank inside the parentheses keeps its name: two mains",
       "void main () { fragColor = vec4( 0.0 ); }\n", fx::ShaderSwitches(), gltest::ParameterNames(),
       "main"},
      {"log of a vec2 has no safe overload", "void main() { fragColor = vec4( log( vec2( 1.0 ) ), 0.0, 1.0 ); }\n",
       fx::ShaderSwitches(), gltest::ParameterNames(), "fxLog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fx::EffectShaders shaders = fx::AssembleEffectShaders(c.body, c.switches);
    // A variant that is switched off must come back as an empty string and one that is switched on
    // must not. The loop over the variants below relies on this when it skips empty code, since
    // otherwise a variant that was never assembled would pass unnoticed.
    EXPECT_EQ(shaders.pre.empty(), !c.switches.preEnabled);
    EXPECT_EQ(shaders.state.empty(), !c.switches.stateEnabled);
    EXPECT_EQ(shaders.layerVertex.empty(), !c.switches.layerEnabled);
    // The layer pass brings its own vertex shader, so it is linked as a pair apart from the loop
    // below. It must link whatever c.fault says, so a case that expects a fault has to leave
    // layerEnabled off.
    if (c.switches.layerEnabled) {
      const auto layer = gltest::EffectProgram(shaders.layerVertex, shaders.layerFragment, c.names);
      EXPECT_NE(layer->id, 0u) << layer->log;
    }
    // A named fault is expected in each variant that was assembled, not just in one of them.
    for (const std::string* code : {&shaders.main, &shaders.pre, &shaders.state}) {
      if (code->empty()) continue;
      const auto program = gltest::EffectProgram(*code, c.names);
      if (!c.fault) {
        EXPECT_NE(program->id, 0u) << program->log;
      } else {
        EXPECT_EQ(program->id, 0u);
        // Failing is not enough: the log must name the expected word, or a broken prelude would
        // let the faulty bodies pass for the wrong reason.
        EXPECT_NE(program->log.find(c.fault), std::string::npos) << program->log;
      }
    }
  }
}

TEST_F(ShaderVariants, PreAndStateWrappersWriteTheirFunctionAtThePicturePositionClamped) {
  // The first two channels overshoot both limits by far and the last two carry the position. The
  // state function negates p.y, so a small negative value has to be clamped to 0 as well, not only
  // a huge one.
  const std::string body =
      "vec4 fxPre( vec2 p ) { return vec4( 1e6, -1e6, p ); }\n"
      "vec4 fxState( vec2 p ) { return vec4( 1e6, -1e6, p.x, -p.y ); }\n"
      "void main() {}\n";
  const fx::EffectShaders shaders = fx::AssembleEffectShaders(
      body, With(PaneDropSwitches(), [](fx::ShaderSwitches& s) { s.stateEnabled = true; }));
  struct Case {
    const char* what;
    // A reference into shaders, which therefore has to outlive the cases.
    const std::string& code;
    std::array<float, 4> left, right;
  };
  const Case cases[] = {
      {"pre: -65000..65000", shaders.pre, {65000, -65000, 0.25f, 0.5f}, {65000, -65000, 0.75f, 0.5f}},
      {"state: 0..65000", shaders.state, {65000, 0, 0.25f, 0}, {65000, 0, 0.75f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto program = gltest::EffectProgram(c.code, gltest::ParameterNames());
    ASSERT_NE(program->id, 0u) << program->log;
    // The two pixel centres lie at x = 0.25 and 0.75, y = 0.5, which are the positions the cases
    // expect. Unequal factors for x and y would expose a wrapper that mixed them up or forgot the
    // division.
    SetUniform(*program, "maxUV", 0.5f, 0.25f);  // i_uv / maxUV is the picture position again
    FloatTarget target(2, 1);
    gltest::DrawQuad(*program, target);
    const std::vector<float> pixels = target.Read();
    ExpectPixel(pixels, 0, c.left);
    ExpectPixel(pixels, 1, c.right);
  }
}

TEST_F(ShaderVariants, MainWrapperMovesTheEffectWithTheGatedLimitedInertialLag) {
  // The body shows how far the wrapper moved its position, in picture units.
  const std::string body = "void main() { fragColor = vec4( ( i_uv - fxUV0 ) / maxUV, 0.0, 1.0 ); }\n";
  const auto program = gltest::EffectProgram(fx::AssembleEffectShaders(body, PaneDropSwitches()).main,
                                    gltest::ParameterNames());
  ASSERT_NE(program->id, 0u) << program->log;
  // The picture is wider than high, yet the cases expect the lag to be measured without regard to
  // its shape: (0.03, 0.04) has the plain length 0.05, and both parts shrink by the same factor.
  SetUniform(*program, "resolution", 64.0f, 36.0f);
  SetUniform(*program, "maxUV", 0.5f, 0.5f);
  // Sampler numbers follow the order of the texture list given to DrawQuad: the input is 0 and the
  // displacement field 1.
  SetSampler(*program, "inertiaField", 1);

  struct Case {
    const char* what;
    float dx, dy, inertia;
    float expectedX, expectedY;
  };
  // The effect moves against the displacement, hence the minus signs. First case: 0.02 / 0.05 =
  // 0.4, giving 0.012 and 0.016. Third case: t = 0.0015 / 0.0035 = 0.42857, and t * t * (3 - 2t) =
  // 0.39359, so the shift is about 0.00236.
  const Case cases[] = {
      {"longer than 0.02: limited to 0.02", 0.03f, 0.04f, 1, -0.012f, -0.016f},
      {"shorter than 0.0015: no effect", 0.001f, 0, 1, 0, 0},
      {"between: gated by smoothstep(0.0015, 0.005, 0.003), times Inertia 2", 0.003f, 0, 2,
       -0.003f * 0.3935860f * 2, 0},
      {"Inertia 0 leaves fxUV at i_uv", 0.03f, 0.04f, 0, 0, 0},
  };
  const auto input = Texel(0, 0, 0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto lowPass = Texel(c.dx, c.dy, 0, 1);  // a body displaced evenly everywhere
    SetUniform(*program, "Inertia", c.inertia);
    FloatTarget target(1, 1);
    gltest::DrawQuad(*program, target, {input->id, lowPass->id});
    ExpectPixel(target.Read(), 0, {c.expectedX, c.expectedY, 0, 1});
  }
}

TEST_F(ShaderVariants, MainWrapperRevealsTheEffectOnlyWhereThePictureMoves) {
  const std::string body = "void main() { fragColor = vec4( 1.0, 0.0, 0.0, 1.0 ); }\n";
  const auto program = gltest::EffectProgram(fx::AssembleEffectShaders(body, PaneDropSwitches()).main,
                                    gltest::ParameterNames());
  ASSERT_NE(program->id, 0u) << program->log;
  SetUniform(*program, "maxUV", 1.0f, 1.0f);
  // Without the inertial ride the result depends on the reveal alone, and no displacement field
  // has to be bound.
  SetUniform(*program, "Inertia", 0.0f);
  SetSampler(*program, "revealField", 1);

  struct Case {
    const char* what;
    float motionMode, motion, reveal;
    std::array<float, 4> expected;
  };
  const std::array<float, 4> effect = {1, 0, 0, 1}, input = {0, 0.5f, 0, 0.5f},
                             half = {0.5f, 0.25f, 0, 0.75f};
  // The results fit an effect share of 1 - Motion * (1 - s), where s is the smoothstep of the
  // reveal value. Motion 0.5 with s = 0 gives 0.5, and alpha is mixed like the colours: (1 + 0.5)
  // / 2 = 0.75. At Motion 0.001 that formula would give 0.999, which misses the tolerance, so the
  // last case holds only if the reveal is skipped altogether.
  const Case cases[] = {
      {"No Motion: the effect everywhere", 0, 1, 0, effect},
      {"still picture at Motion 1: the untouched input", 1, 1, 0, input},
      {"moving picture: the effect", 1, 1, 1, effect},
      {"half-revealed (smoothstep(0.02, 0.5, 0.26) = 0.5)", 1, 1, 0.26f, half},
      {"still picture at Motion 0.5: half the effect", 1, 0.5f, 0, half},
      {"Motion at 0.001 or below: the effect", 1, 0.001f, 0, effect},
  };
  const auto source = Texel(0, 0.5f, 0, 0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto reveal = Texel(c.reveal, 0, 0, 1);
    SetUniform(*program, "Motion_Mode", c.motionMode);
    SetUniform(*program, "Motion", c.motion);
    FloatTarget target(1, 1);
    gltest::DrawQuad(*program, target, {source->id, reveal->id});
    ExpectPixel(target.Read(), 0, c.expected);
  }
}

TEST_F(ShaderVariants, LayerAndMainPassMeetAtTheSamePixelWhereverTheFrameLies) {
  // The host draws the frame at an origin in its framebuffer; the layers are the frame's
  // size. Each layer fragment writes its pixel in the host's framebuffer, and the main pass
  // at every pixel of the frame reads its own back from both layers.
  const fx::EffectShaders shaders = fx::AssembleEffectShaders(
      kLayerEffectBodyFS, With(PaneDropSwitches(), [](fx::ShaderSwitches& s) { s.layerEnabled = true; }));
  const auto layer = gltest::EffectProgram(shaders.layerVertex, shaders.layerFragment);
  ASSERT_NE(layer->id, 0u) << layer->log;
  const auto main = gltest::EffectProgram(shaders.main);
  ASSERT_NE(main->id, 0u) << main->log;
  constexpr int kFrameWidth = 6, kFrameHeight = 4;
  // At origin 0,0 a pass that ignored the origin would still look right; 3,2 shows the mistake,
  // and its unequal parts also show swapped axes.
  for (const std::array<int, 2> origin : {std::array<int, 2>{0, 0}, {3, 2}}) {
    SCOPED_TRACE(std::to_string(origin[0]) + "," + std::to_string(origin[1]));
    FloatTarget colour(kFrameWidth, kFrameHeight), maxima(kFrameWidth, kFrameHeight);
    // Both programs need the same origin and frame size, because one writes by them and the other
    // finds its texel by them.
    for (const auto* program : {layer.get(), main.get()}) {
      SetUniform(*program, "fxLayerOrigin", float(origin[0]), float(origin[1]));
      SetUniform(*program, "resolution", float(kFrameWidth), float(kFrameHeight));
      SetUniform(*program, "maxUV", 1.f, 1.f);
      SetUniform(*program, "Inertia", 0.f);
    }
    // One layer program fills both targets, and fxLayerMax selects which output it writes, so it
    // must be set anew before each of the two draws.
    SetUniform(*layer, "fxLayerMax", 0.f);
    gltest::DrawInstances(*layer, colour, {}, 3, 1);
    SetUniform(*layer, "fxLayerMax", 1.f);
    gltest::DrawInstances(*layer, maxima, {}, 3, 1);

    SetSampler(*main, "layerTex", 1);
    SetSampler(*main, "layerMaxTex", 2);
    const auto input = Texel(0, 0, 0, 1);
    // The target reaches from the framebuffer's corner to the far edge of the frame, 9 × 6 for
    // origin 3,2. The margin before the origin is drawn too but not checked.
    const int width = origin[0] + kFrameWidth, height = origin[1] + kFrameHeight;
    FloatTarget target(width, height);
    gltest::DrawQuad(*main, target, {input->id, colour.texture.id, maxima.texture.id});
    const std::vector<float> pixels = target.Read();
    // With origin 3,2 the first pixel checked is (3, 2). It must show 3.5 / 64 and 2.5 / 64,
    // although the layers hold that value in their texel (0, 0).
    for (int y = origin[1]; y < height; ++y)
      for (int x = origin[0]; x < width; ++x)
        ExpectPixel(pixels, size_t(y * width + x), {(x + 0.5f) / 64, (y + 0.5f) / 64, (y + 0.5f) / 64, 1});
  }
}

TEST_F(ShaderVariants, PassThroughMainVariantReproducesTheInputAtRest) {
  const auto program = gltest::EffectProgram(
      fx::AssembleEffectShaders(kPassThroughBodyFS, PaneDropSwitches()).main, gltest::ParameterNames());
  ASSERT_NE(program->id, 0u) << program->log;
  // A 4 × 4 host texture holding a 3 × 2 picture of premultiplied texels.
  std::vector<float> texels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Relative to alpha, green grows with x and blue with y, so no two texels match and a
      // shifted or flipped read shows up. Texel (2, 1) has alpha 1 and becomes (0.3, 0.5, 0.25,
      // 1).
      const float a = 0.25f + 0.25f * float((x + y) % 4);
      texels.insert(texels.end(), {0.3f * a, (0.1f + 0.2f * float(x)) * a, 0.25f * float(y) * a, a});
    }
  const FloatTexture input(4, 4, texels);
  const auto resting = Texel(0, 0, 0, 0);
  const auto empty = Texel(0, 0, 0, 0.5f);
  const auto table = Texel(1, 0, 1, 1);
  SetUniform(*program, "resolution", 3.0f, 2.0f);
  // The picture's share of the host texture, 3 / 4 and 2 / 4. Target pixel centres then fall on
  // texel centres, for instance 2.5 / 3 * 0.75 = 2.5 / 4, so even linear filtering returns the
  // texel unblended.
  SetUniform(*program, "maxUV", 0.75f, 0.5f);
  SetUniform(*program, "fieldTexel", 1.0f / 480, 1.0f / 320);
  SetUniform(*program, "Inertia", 1.0f);
  SetSampler(*program, "physField", 1);
  SetSampler(*program, "maskField", 2);
  SetSampler(*program, "preTex", 3);

  FloatTarget target(3, 2);  // one pixel per picture texel
  gltest::DrawQuad(*program, target, {input.id, resting->id, empty->id, table->id});
  const std::vector<float> pixels = target.Read();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Rows are 4 texels long in the input but 3 pixels long in the target: picture position (0,
      // 1) is texel 4 and pixel 3.
      const float* texel = &texels[size_t(y * 4 + x) * 4];
      ExpectPixel(pixels, size_t(y * 3 + x), {texel[0], texel[1], texel[2], texel[3]});
    }
}

}  // namespace
