// The common library and the safe-math block evaluated on the GPU, inside the assembled
// main variant behind the real prelude: each case is one GLSL expression drawn into one
// pixel of a float target and compared with a value worked out on the CPU.
#include "EffectParameters.h"
#include "GLTestSupport.h"
#include "LibraryReference.h"
#include "ShaderAssembly.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

namespace {

namespace ref = gltest::reference;
using gltest::FloatTexture;
using gltest::Program;
using gltest::SetSampler;
using gltest::SetUniform;

// Tolerances, GPU float against CPU double:
// - a few float steps for short arithmetic on values near 1;
constexpr double kShort = 2e-6;
// - transcendental built-ins (exp2/log2 based) are good to about 1e-6 relative;
constexpr double kTranscendental = 1e-5;
// - the hashes multiply to a few hundred before fract(), where a float keeps only about
//   four decimals (seen: up to 7e-4); value noise and fbm2 inherit that;
constexpr double kHash = 2e-3;
// - simplex noise works on small lattice offsets and kernels (seen: up to 1e-6).
constexpr double kNoise = 1e-5;

struct Case {
  std::string expression;  // GLSL, of type vec4
  std::array<double, 4> expected;
  double tolerance = kShort;
};

// A main-variant program whose body returns case k at pixel k of a one-row target.
class CaseProgram {
 public:
  explicit CaseProgram(std::vector<Case> cases) : cases_(std::move(cases)) {
    std::string body =
        "uniform vec4 fxTestSpecial;\n"
        "vec4 hudCase( vec3 c, float a, vec4 h ) { hudOver( c, a, h ); return vec4( c, a ); }\n"
        "vec4 fxCase( int k )\n{\n";
    for (size_t k = 0; k < cases_.size(); ++k)
      body += "\tif( k == " + std::to_string(k) + " ) return " + cases_[k].expression + ";\n";
    body += "\treturn vec4( 0.0 );\n}\nvoid main() { fragColor = fxCase( int( gl_FragCoord.x ) ); }\n";
    fx::ShaderSwitches plain;  // no inertia, reveal or 3D: main runs the body alone
    plain.bodyHandlesInertia = true;
    program_ = gltest::EffectProgram(fx::AssembleEffectShaders(body, plain).main);
    SetUniform(*program_, "resolution", 64.0f, 32.0f);
    SetUniform(*program_, "maxUV", 1.0f, 1.0f);
  }

  const Program& program() const { return *program_; }

  // Draws every case with `textures` on units 0.. and compares each component.
  void Check(const std::vector<GLuint>& textures = {}) const {
    ASSERT_NE(program_->id, 0u) << program_->log;
    gltest::FloatTarget target(int(cases_.size()), 1);
    gltest::DrawQuad(*program_, target, textures);
    const std::vector<float> pixels = target.Read();
    for (size_t k = 0; k < cases_.size(); ++k)
      for (size_t c = 0; c < 4; ++c) {
        const double actual = pixels[k * 4 + c], expected = cases_[k].expected[c];
        EXPECT_TRUE(std::abs(actual - expected) <= cases_[k].tolerance)
            << cases_[k].expression << " [" << c << "] = " << actual << ", expected " << expected
            << " within " << cases_[k].tolerance;
      }
  }

 private:
  std::vector<Case> cases_;
  std::unique_ptr<Program> program_;
};

class ShaderLibrary : public gltest::GLTest {};

// A GLSL float literal.
std::string Glsl(double x) {
  std::ostringstream out;
  out.precision(9);
  out << std::showpoint << x;
  return out.str();
}

std::string Vec2(double x, double y) { return "vec2( " + Glsl(x) + ", " + Glsl(y) + " )"; }

// A case whose expected vec4 is `evaluate(T())` of the CPU reference in double. Its float
// evaluation must agree: otherwise the point sits on a decision (a fract wrap, a lattice
// edge) that GPU rounding may take either way, and another point should be chosen.
template <typename F>
Case Reference(const std::string& expression, F&& evaluate, double tolerance) {
  const auto exact = evaluate(double()), rounded = evaluate(float());
  Case result{expression, {}, tolerance};
  for (size_t c = 0; c < 4; ++c) {
    result.expected[c] = exact[c];
    EXPECT_NEAR(rounded[c], exact[c], tolerance) << expression << " is on a decision edge";
  }
  return result;
}

template <typename T>
std::array<T, 4> Splat(T x) {
  return {x, x, x, x};
}

TEST_F(ShaderLibrary, HashesAndNoisesMatchTheirFormulas) {
  using ref::Lit;
  std::vector<Case> cases;
  for (double p : {0.37, 17.0, -5.25})
    cases.push_back(Reference("vec4( hash11( " + Glsl(p) + " ) )",
                              [&](auto t) { return Splat(ref::Hash11(Lit<decltype(t)>(p))); }, kHash));
  for (auto [x, y] : {std::pair{1.0, 2.0}, {12.5, -3.25}}) {
    cases.push_back(Reference("vec4( hash21( " + Vec2(x, y) + " ), hash22( " + Vec2(x, y) + " ), 0.0 )",
                              [&](auto t) {
                                using T = decltype(t);
                                const auto h22 = ref::Hash22(Lit<T>(x), Lit<T>(y));
                                return std::array<T, 4>{ref::Hash21(Lit<T>(x), Lit<T>(y)), h22[0], h22[1], 0};
                              },
                              kHash));
    cases.push_back(Reference("vec4( hash32( " + Vec2(x, y) + " ), 0.0 )",
                              [&](auto t) {
                                using T = decltype(t);
                                const auto h = ref::Hash32(Lit<T>(x), Lit<T>(y));
                                return std::array<T, 4>{h[0], h[1], h[2], 0};
                              },
                              kHash));
  }
  for (auto [x, y] : {std::pair{1.3, 2.7}, {-4.6, 0.25}}) {
    cases.push_back(Reference("vec4( vnoise( " + Vec2(x, y) + " ) )",
                              [&](auto t) {
                                using T = decltype(t);
                                return Splat(ref::Vnoise(Lit<T>(x), Lit<T>(y)));
                              },
                              kHash));
    cases.push_back(Reference("vec4( fbm2( " + Vec2(x, y) + " ) )",
                              [&](auto t) {
                                using T = decltype(t);
                                return Splat(ref::Fbm2(Lit<T>(x), Lit<T>(y)));
                              },
                              kHash));
  }
  for (auto [x, y, z] : {std::array{0.31, 1.7, 2.9}, {-3.4, 12.2, 0.8}, {5.5, 0.25, -1.75}}) {
    const std::string v = "vec3( " + Glsl(x) + ", " + Glsl(y) + ", " + Glsl(z) + " )";
    cases.push_back(Reference("vec4( snoise( " + v + " ) )",
                              [&](auto t) {
                                using T = decltype(t);
                                return Splat(ref::Snoise(Lit<T>(x), Lit<T>(y), Lit<T>(z)));
                              },
                              kNoise));
    cases.push_back(Reference("vec4( fbm3( " + v + " ) )",
                              [&](auto t) {
                                using T = decltype(t);
                                return Splat(ref::Fbm3(Lit<T>(x), Lit<T>(y), Lit<T>(z)));
                              },
                              kNoise));
  }
  CaseProgram(cases).Check();
}

TEST_F(ShaderLibrary, SafeMathGivesDefinedResultsAtTheEdges) {
  // The body calls the built-in names; the assembly routes them to the safe versions.
  const double pi = std::acos(-1.0);
  const double tiny = double(1e-30f);
  CaseProgram({
      {"vec4( smoothstep( 0.5, 0.5, 0.4 ), smoothstep( 0.5, 0.5, 0.5 ), smoothstep( 0.5, 0.5, 0.6 ), "
       "smoothstep( 0.0, 2.0, 0.5 ) )",
       {0, 1, 1, 0.15625}},
      {"vec4( smoothstep( vec2( 0.0, 1.0 ), vec2( 1.0, 1.0 ), vec2( 0.25, 0.5 ) ), "
       "smoothstep( 0.0, 1.0, vec2( 0.5, 2.0 ) ) )",
       {0.15625, 0, 0.5, 1}},
      {"vec4( normalize( vec3( 0.0 ) ), normalize( vec2( 0.0 ) ).x )", {0, 0, 1, 0}},
      {"normalize( vec4( 0.0 ) )", {0, 0, 0, 0}},
      {"vec4( normalize( vec3( 3.0, 0.0, 4.0 ) ), atan( 0.0, 0.0 ) )", {0.6, 0, 0.8, 0}},
      {"vec4( atan( 1.0, -1.0 ), atan( 1.0 ), pow( 2.0, 3.0 ), pow( vec2( 4.0 ), vec2( 0.5 ) ).y )",
       {0.75 * pi, 0.25 * pi, 8, 2}, kTranscendental},
      // x is floored at 1e-30: pow(0, 0.5) is 1e-15, pow(-8, 1/3) is 1e-10 (shown scaled to 1).
      {"vec4( pow( 0.0, 0.5 ) * 1e15, pow( -8.0, 1.0 / 3.0 ) * 1e10, 0.0, 0.0 )",
       {std::sqrt(tiny) * 1e15, std::cbrt(tiny) * 1e10, 0, 0}, kTranscendental},
      {"vec4( sqrt( -4.0 ), sqrt( vec2( -1.0, 9.0 ) ), sqrt( 2.25 ) )", {0, 0, 3, 1.5}},
      // Magnitudes near 100: ten times the relative error of the built-ins.
      {"vec4( log( 0.0 ), log2( 0.0 ), log( vec3( 1.0, 0.0, -1.0 ) ).x, log2( vec3( 8.0 ) ).y )",
       {std::log(tiny), std::log2(tiny), 0, 3}, 10 * kTranscendental},
  }).Check();
}

TEST_F(ShaderLibrary, ColourAndPremultipliedOutput) {
  const CaseProgram cases({
      {"over( vec4( 0.2, 0.1, 0.0, 0.5 ), vec4( 0.4, 0.4, 0.8, 1.0 ) )", {0.4, 0.3, 0.4, 1.0}},
      {"outPM( vec3( 1.5, 0.5, -0.2 ), 0.5 )", {0.5, 0.25, 0, 0.5}},
      {"outPM( vec3( 0.5 ), 2.0 )", {0.5, 0.5, 0.5, 1}},
      {"vec4( grad4( 0.1, vec3( 0.0 ), vec3( 1.0, 0.0, 0.0 ), vec3( 0.0, 1.0, 0.0 ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 )",
       {0.3, 0, 0, 0}},
      {"vec4( grad4( 0.5, vec3( 0.0 ), vec3( 1.0, 0.0, 0.0 ), vec3( 0.0, 1.0, 0.0 ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 )",
       {0.5, 0.5, 0, 0}},
      {"vec4( grad4( 2.0, vec3( 0.0 ), vec3( 1.0, 0.0, 0.0 ), vec3( 0.0, 1.0, 0.0 ), vec3( 0.0, 0.0, 1.0 ) ), "
       "grad4( -1.0, vec3( 0.7 ), vec3( 1.0 ), vec3( 1.0 ), vec3( 1.0 ) ).x )",
       {0, 0, 1, 0.7}},
      {"vec4( hex( 0xFF8000 ), luma( vec3( 1.0, 0.5, 0.0 ) ) )", {1, 128 / 255.0, 0, 0.299 + 0.587 * 0.5}},
      {"safePM( vec4( 0.9, 0.2, 0.1, 0.5 ) )", {0.5, 0.2, 0.1, 0.5}},
      {"safePM( vec4( 1.5, -0.2, 0.3, 1.2 ) )", {1, 0, 0.3, 1}},
      {"safePM( vec4( 0.3, 0.2, 0.1, -0.5 ) )", {0, 0, 0, 0}},
      {"safePM( vec4( fxTestSpecial.x, 0.2, 0.1, 0.5 ) )", {0, 0, 0, 0}},  // NaN
      {"safePM( vec4( 0.1, 0.2, 0.1, fxTestSpecial.y ) )", {0, 0, 0, 0}},  // +infinity
      {"safePM( vec4( 0.1, fxTestSpecial.z, 0.1, 0.5 ) )", {0, 0, 0, 0}},  // -infinity
      {"hudCase( vec3( 1.0, 0.0, 0.0 ), 1.0, vec4( 0.0, 0.25, 0.0, 0.5 ) )", {0.5, 0.25, 0, 1}},
      {"hudCase( vec3( 0.0, 0.0, 1.0 ), 0.5, vec4( 0.3, 0.0, 0.0, 0.3 ) )",
       {0.3 / 0.65, 0, 0.35 / 0.65, 0.65}},
      {"hudCase( vec3( 0.2, 0.4, 0.6 ), 0.0, vec4( 0.0 ) )", {0.2, 0.4, 0.6, 0}},
  });
  SetUniform(cases.program(), "fxTestSpecial", std::numeric_limits<float>::quiet_NaN(),
             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0);
  cases.Check();
}

TEST_F(ShaderLibrary, AspectSpaceNeverDividesByZeroHeight) {
  const std::string aspect = "vec4( ASPECT(), PX(), toP( vec2( 0.5, 0.25 ) ) )";
  const CaseProgram wide({
      {aspect, {2, 1 / 32.0, 1, 0.25}},
      {"vec4( toUV( vec2( 1.0, 0.75 ) ), rot2( 0.5 ) * vec2( 1.0, 2.0 ) )",
       {0.5, 0.75, std::cos(0.5) - 2 * std::sin(0.5), std::sin(0.5) + 2 * std::cos(0.5)}, kTranscendental},
  });
  wide.Check();
  const CaseProgram flat({{aspect, {64, 1, 32, 0.25}}});
  SetUniform(flat.program(), "resolution", 64.0f, 0.0f);
  flat.Check();
}

// A 4 × 4 host texture whose visible picture is its lower-left 3 × 2 texels, with a few
// telling texels; REPEAT wrapping makes an unclamped lookup land somewhere else.
struct InputFixture {
  static constexpr float kMaxU = 0.75f, kMaxV = 0.5f;

  static std::array<float, 4> Texel(int x, int y) {
    if (x == 0 && y == 0) return {1e-5f, 1e-5f, 1e-5f, 1e-5f};  // nearly transparent
    if (x == 1 && y == 0) return {0.1f, 0.2f, 0.3f, 0.5f};      // straight (0.2, 0.4, 0.6)
    if (x == 2 && y == 0) return {0, 0, 0, 0};
    if (x == 0 && y == 1) return {1, 1, 1, 1};
    return {float(x + 1) / 8, float(y + 1) / 8, 0.25f, 1};
  }

  // The uv of the centre of texel (x, y), as GLSL.
  static std::string At(int x, int y) { return Vec2((x + 0.5) / 4 / kMaxU, (y + 0.5) / 4 / kMaxV); }

  static std::array<double, 4> Expected(int x, int y) {
    const auto t = Texel(x, y);
    return {t[0], t[1], t[2], t[3]};
  }

  InputFixture() : texture(4, 4, Texels(), GL_NEAREST, GL_REPEAT) {}

  static std::vector<float> Texels() {
    std::vector<float> texels;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const std::array<float, 4> texel = Texel(x, y);
        texels.insert(texels.end(), texel.begin(), texel.end());
      }
    return texels;
  }

  FloatTexture texture;
};

TEST_F(ShaderLibrary, InputAccessClampsToThePictureAndKeysTheMask) {
  using In = InputFixture;
  const InputFixture input;
  const std::vector<Case> access = {
      {"srcPM( " + In::At(1, 0) + " )", In::Expected(1, 0)},
      // Outside the picture: the visible texel at the corner, never the one across the edge
      // (each sample stays half a texel inside the visible picture).
      {"srcPM( vec2( 1.2, -0.3 ) )", In::Expected(2, 0)},
      {"srcPM( vec2( -0.5, 1.5 ) )", In::Expected(0, 1)},
      {"vec4( srcRGB( " + In::At(0, 0) + " ), 0.0 )", {0, 0, 0, 0}},
      {"vec4( srcRGB( " + In::At(1, 0) + " ), 0.0 )", {0.2, 0.4, 0.6, 0}},
  };
  const std::string masks = "vec4( maskAt( " + In::At(0, 0) + " ), maskAt( " + In::At(1, 0) +
                            " ), maskAt( " + In::At(2, 0) + " ), maskAt( " + In::At(0, 1) + " ) )";
  const double t = (0.299 * 0.2 + 0.587 * 0.4 + 0.114 * 0.6 - 0.31) / 0.08;
  const double keyed = t * t * (3 - 2 * t);  // luma 0.363 against the key 0.35 ± 0.04
  const struct {
    const char* what;
    float scope, maskSource;
    std::array<double, 4> expected;
  } modes[] = {
      {"Full Frame, whatever Mask_Source says", 0, 1, {1, 1, 1, 1}},
      {"Person by alpha", 1, 0, {1e-5, 0.5, 0, 1}},
      {"Person by luma key", 1, 1, {0, keyed, 0, 1}},
  };
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.what);
    std::vector<Case> cases = access;
    cases.push_back({masks, mode.expected, 1e-5});  // the key's slope 1/0.08 magnifies float steps
    const CaseProgram program(cases);
    SetUniform(program.program(), "maxUV", In::kMaxU, In::kMaxV);
    SetUniform(program.program(), "Scope", mode.scope);
    SetUniform(program.program(), "Mask_Source", mode.maskSource);
    SetUniform(program.program(), "Luma_Key", 0.35f);
    program.Check({input.texture.id});
  }
}

TEST_F(ShaderLibrary, CellsAreTheUnfilteredTexelsUnderThePosition) {
  const auto texels = [](int width, int height, float tag) {
    std::vector<float> values;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) values.insert(values.end(), {float(x), float(y), tag, 1});
    return values;
  };
  const FloatTexture state(3, 2, texels(3, 2, 10), GL_LINEAR);
  const FloatTexture pre(2, 2, texels(2, 2, 20), GL_LINEAR);
  const CaseProgram cases({
      {"stateCell( vec2( 1.0 ) )", {2, 1, 10, 1}},  // the last texel, not one past it
      {"stateCell( vec2( 0.5, 0.5 ) )", {1, 1, 10, 1}},
      {"stateCell( vec2( 0.32, 0.49 ) )", {0, 0, 10, 1}},
      {"stateCell( vec2( -0.2, 1.7 ) )", {0, 1, 10, 1}},
      {"preCell( vec2( 1.0 ) )", {1, 1, 20, 1}},
      {"preCell( vec2( 0.51, 0.2 ) )", {1, 0, 20, 1}},
  });
  SetSampler(cases.program(), "stateTex", 1);
  SetSampler(cases.program(), "preTex", 2);
  cases.Check({0, state.id, pre.id});
}

// A 16 × 8 analysis field of linearly filtered texels given by `texel(x, y)`.
template <typename F>
std::unique_ptr<FloatTexture> Field(F&& texel) {
  std::vector<float> texels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const std::array<float, 4> t = texel((x + 0.5f) / 16, (y + 0.5f) / 8);
      texels.insert(texels.end(), t.begin(), t.end());
    }
  return std::make_unique<FloatTexture>(16, 8, texels, GL_LINEAR);
}

TEST_F(ShaderLibrary, VolumeShadingLeavesEvenFieldsAndZeroAmountsAlone) {
  const std::string colour = "vec3( 0.2, 0.5, 0.8 )";
  const auto vol3D = [&](const char* amount) {
    return "vec4( vol3D( " + colour + ", vec2( 0.5 ), " + amount + " ), 0.0 )";
  };
  const std::array<double, 4> unchanged = {0.2f, 0.5f, 0.8f, 0};  // the literals' float values
  const std::array<double, 4> none = {0, 0, 0, 0};
  const std::string rimWidth0 = "rimTube3( vec2( 0.5 ), 0.0, vec3( 1.0 ), vec3( 1.0 ), vec3( 1.0 ), 0.5, 0.0, 1.0 )";
  const struct {
    const char* what;
    std::unique_ptr<FloatTexture> field;
    std::vector<Case> cases;
  } fields[] = {
      {"no subject", Field([](float, float) { return std::array<float, 4>{0, 0, 0, 0.4f}; }),
       {{vol3D("1.0"), unchanged},
        {"vol3DPM( vec4( 0.1, 0.2, 0.3, 0.5 ), vec2( 0.5 ), 1.0 )", {0.1, 0.2, 0.3, 0.5}},
        {"vec4( fieldGrad( vec2( 0.3, 0.6 ), 2 ), fieldGrad( vec2( 0.3, 0.6 ), 3 ) )", none, 0}}},
      {"deep inside an even subject", Field([](float, float) { return std::array<float, 4>{1, 1, 1, 0.4f}; }),
       {{vol3D("1.0"), unchanged, 1e-5}}},
      // b rises across the picture, g up it: the outline level 0.5 of b runs through the centre.
      {"ramps", Field([](float u, float v) { return std::array<float, 4>{0, v, u, 0.4f}; }),
       {{vol3D("0.0"), unchanged, 0},
        {rimWidth0, none, 0},
        {"vec4( fieldGrad( vec2( 0.5 ), 2 ), fieldGrad( vec2( 0.5 ), 1 ) )", {1, 0, 0, 1}, 1e-4}}},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.what);
    const CaseProgram cases(f.cases);
    SetUniform(cases.program(), "fieldTexel", 1.0f / 16, 1.0f / 8);
    SetSampler(cases.program(), "maskField", 1);
    cases.Check({0, f.field->id});
  }
}

// Small 3-vectors for the reference formulas below.
using Vec3 = std::array<double, 3>;
Vec3 Add(Vec3 a, Vec3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 Scale(Vec3 a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double Dot(Vec3 a, Vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Unit(Vec3 a) { return Scale(a, 1 / std::sqrt(Dot(a, a))); }
double Clamp01(double x) { return std::min(1.0, std::max(0.0, x)); }
double Smooth(double e0, double e1, double x) {
  const double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// The ramp field of the test below, exact under linear filtering between texel centres:
// inside the subject (r 1), g rising up the picture, b across it, luma a across it too.
std::array<double, 4> Ramp(double u, double v) { return {1, v, u, 0.3 + 0.2 * u}; }

// vol3D of the volume-shading formulas, on the ramp field.
Vec3 Vol3DReference(Vec3 col, double u, double v, double amt) {
  const double ex = 2.0 / 16, ey = 2.0 / 8;  // two field texels
  const auto F = Ramp(u, v), X1 = Ramp(u + ex, v), X0 = Ramp(u - ex, v), Y1 = Ramp(u, v + ey),
             Y0 = Ramp(u, v - ey);
  auto height = [](const std::array<double, 4>& f) { return 0.65 * f[2] + 0.35 * f[1]; };
  const double inside = F[0] >= 0.2 ? 1 : 0;
  const double gx = height(X1) - height(X0), gy = height(Y1) - height(Y0);
  const double lx = (X1[3] - X0[3]) * inside, ly = (Y1[3] - Y0[3]) * inside;
  const double mx = X1[0] - X0[0], my = Y1[0] - Y0[0];
  const Vec3 N = Unit({-(gx * 7 + mx * 1.2 + lx * 1.8), -(gy * 7 + my * 1.2 + ly * 1.8), 1});
  const Vec3 Ld = Unit({-0.45, 0.55, 0.7});
  const Vec3 H = Unit(Add(Ld, {0, 0, 1}));
  const double flatD = 0.3 + Ld[2], flatS = std::pow(H[2], 40);
  const double dif = (0.3 + Clamp01(Dot(N, Ld))) / flatD;
  const double rim = std::pow(1 - Clamp01(N[2]), 1.6);
  const double spc = std::max(std::pow(Clamp01(Dot(N, H)), 40) - flatS, 0.0);
  const double ao = 1 - F[2] < 0.02 ? 1 : Smooth(0, 0.6, F[2]) * 0.45 + 0.55;
  const double k = amt * Smooth(0.02, 0.25, F[0] + F[1] * 0.5);
  Vec3 out;
  for (int c = 0; c < 3; ++c) {
    const double lit = col[c] * dif * ao + (col[c] * 0.6 + 0.4) * rim * 0.7 + spc * 0.55;
    out[c] = col[c] + (lit - col[c]) * k;
  }
  return out;
}

// rimTube3 of the volume-shading formulas on the ramp field, without lumps.
std::array<double, 4> RimTubeReference(double u, double v, double width, Vec3 c0, Vec3 c1,
                                       Vec3 hi, double gloss, double inset) {
  const double hw = 0.05 + 0.14 * width, cb = 0.5 + inset * 0.2;
  const double w = 1 - std::abs(Ramp(u, v)[2] - cb) / hw;
  if (w <= 0) return {0, 0, 0, 0};
  const double ex = 1.5 / 16, ey = 1.5 / 8;
  const double wx = std::abs(Ramp(u + ex, v)[2] - cb) - std::abs(Ramp(u - ex, v)[2] - cb);
  const double wy = std::abs(Ramp(u, v + ey)[2] - cb) - std::abs(Ramp(u, v - ey)[2] - cb);
  const double prof = std::sqrt(Clamp01(w));
  const double bend = 5 / std::max(prof, 0.2) / hw;
  const Vec3 N = Unit({wx * bend, wy * bend, 1});
  const Vec3 Ld = Unit({-0.4, 0.6, 0.7});
  const double df = std::max(Dot(N, Ld), 0.0);
  const Vec3 reflected = Add(Scale(Ld, -1), Scale(N, 2 * Dot(N, Ld)));  // reflect(-Ld, N)
  const double sp = std::pow(std::max(reflected[2], 0.0), 20 + 60 * gloss);
  const double fr = (1 - N[2]) * (1 - N[2]);
  const double al = Smooth(0, 0.15, w);
  std::array<double, 4> out{};
  for (int c = 0; c < 3; ++c)
    out[c] = ((c0[c] + (c1[c] - c0[c]) * df) * (0.45 + 0.7 * df) + hi[c] * sp * (0.4 + gloss) +
              c1[c] * fr * 0.35) * al;
  out[3] = al;
  return out;
}

TEST_F(ShaderLibrary, VolumeShadingAndRimTubeOnAShapedField) {
  // Two field texels of a linear ramp, amplified by the shading's own factors: a few 1e-5.
  constexpr double kField = 1e-4;
  const Vec3 col = {0.2f, 0.5f, 0.8f};
  auto vol = [&](double u, double v, double amt) {
    const Vec3 c = Vol3DReference(col, u, v, amt);
    return std::array<double, 4>{c[0], c[1], c[2], 0};
  };
  const std::string tube = "rimTube3( vec2( %U, 0.5 ), 0.5, vec3( 0.1, 0.2, 0.6 ), "
                           "vec3( 0.9, 0.5, 0.2 ), vec3( 1.0 ), 0.3, 0.0, 0.0 )";
  auto tubeAt = [&](const char* u) {
    std::string text = tube;
    return text.replace(text.find("%U"), 2, u);
  };
  auto tubeReference = [](double u) {
    return RimTubeReference(u, 0.5, 0.5, {0.1f, 0.2f, 0.6f}, {0.9f, 0.5f, 0.2f}, {1, 1, 1}, 0.3f, 0);
  };
  const CaseProgram cases({
      {"vec4( vol3D( vec3( 0.2, 0.5, 0.8 ), vec2( 0.5 ), 1.0 ), 0.0 )", vol(0.5, 0.5, 1), kField},
      {"vec4( vol3D( vec3( 0.2, 0.5, 0.8 ), vec2( 0.4, 0.6 ), 0.35 ), 0.0 )", vol(0.4, 0.6, 0.35f),
       kField},
      {tubeAt("0.55"), tubeReference(0.55f), kField},  // on the outline's near side
      {tubeAt("0.42"), tubeReference(0.42f), kField},  // on its far side, lit the other way
      {tubeAt("0.7"), {0, 0, 0, 0}, 0},                 // beyond the tube
  });
  const auto field = Field([](float u, float v) {
    const auto f = Ramp(u, v);
    return std::array<float, 4>{float(f[0]), float(f[1]), float(f[2]), float(f[3])};
  });
  SetUniform(cases.program(), "fieldTexel", 1.0f / 16, 1.0f / 8);
  SetSampler(cases.program(), "maskField", 1);
  cases.Check({0, field->id});
}

}  // namespace
