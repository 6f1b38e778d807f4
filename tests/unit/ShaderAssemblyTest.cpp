// Text assembly of effect shaders: the safe-math call rewrite, the order of the pieces
// of each variant, the renaming of the body's main and i_uv, and the feature defines.
#include "ShaderAssembly.h"

#include "shaders/Common.h"
#include "shaders/Lag.h"
#include "shaders/Layer.h"
#include "shaders/MainWrap.h"
#include "shaders/SafeMath.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using fx::AssembleEffectShaders;
using fx::RewriteSafeMath;
using fx::ShaderSwitches;

// One text and what it must become. The last two members have defaults, so a row names them only
// to replace something other than smoothstep; the RewriteSafeMath test does not read them.
struct CallCase {
  const char* what;
  std::string text;
  std::string expected;
  std::string name = "smoothstep";
  std::string newName = "fxSmoothstep";
};

// A call is the name with no letter, digit, '_' or '.' before it and only blanks or tabs between
// it and '('. The match is on plain text, so calls inside comments are renamed too. In the last
// row the new name " f" contains the old one behind a blank: a search resumed at the start of the
// insertion would match it again without end.
TEST(ReplaceCalls, RenamesOnlyCallsOfTheName) {
  const CallCase cases[] = {
      {"call at the start", "smoothstep(a, b, x)", "fxSmoothstep(a, b, x)"},
      {"call after an operator", "y=1.0-smoothstep(a,b,x);", "y=1.0-fxSmoothstep(a,b,x);"},
      {"preceded by a letter", "mysmoothstep(x)", "mysmoothstep(x)"},
      {"preceded by a digit", "v2smoothstep(x)", "v2smoothstep(x)"},
      {"preceded by '.'", "s.smoothstep(x)", "s.smoothstep(x)"},
      {"preceded by '_'", "my_smoothstep(x)", "my_smoothstep(x)"},
      {"blanks and tabs before '(' stay", "smoothstep \t (x)", "fxSmoothstep \t (x)"},
      {"line break before '('", "smoothstep\n(x)", "smoothstep\n(x)"},
      {"another character follows", "smoothstepX(x) smoothstep;", "smoothstepX(x) smoothstep;"},
      {"end of text reached", "f = smoothstep  ", "f = smoothstep  "},
      {"case-sensitive", "Smoothstep(x)", "Smoothstep(x)"},
      {"inside a comment", "// smoothstep(a)", "// fxSmoothstep(a)"},
      {"repeated and nested", "smoothstep(0.,1.,smoothstep(a,b,x))+smoothstep (c,d,e)",
       "fxSmoothstep(0.,1.,fxSmoothstep(a,b,x))+fxSmoothstep (c,d,e)"},
      {"search resumes behind the inserted text", "f(1) f(2)", " f(1)  f(2)", "f", " f"},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.what);
    // ReplaceCalls edits its argument in place, so it gets a copy of the constant row.
    std::string text = c.text;
    fx::ReplaceCalls(text, c.name, c.newName);
    EXPECT_EQ(text, c.expected);
  }
}

// Names that contain one another must not interfere: the sqrt in inversesqrt follows a letter, and
// the log in log2 is followed by '2' instead of '('. The last row shows that a second rewrite
// changes nothing, because the capital in fxSqrt no longer matches the case-sensitive sqrt.
TEST(RewriteSafeMath, RoutesTheSevenBuiltInsToTheirSafeVersions) {
  const CallCase cases[] = {
      {"every row", "smoothstep(a) normalize(v) sqrt(x) pow(x,y) atan(y,x) log2(x) log(x)",
       "fxSmoothstep(a) fxNormalize(v) fxSqrt(x) fxPow(x,y) fxAtan(y,x) fxLog2(x) fxLog(x)"},
      {"inversesqrt is not sqrt", "inversesqrt(x)", "inversesqrt(x)"},
      {"log2 is not log", "log2 (x) + log (x)", "fxLog2 (x) + fxLog (x)"},
      {"members and underscored names", "a.pow(x) _sqrt(x) my_log(x)", "a.pow(x) _sqrt(x) my_log(x)"},
      {"inserted names never match again",
       "fxSmoothstep(a) fxNormalize(v) fxSqrt(x) fxPow(x,y) fxAtan(y,x) fxLog2(x) fxLog(x)",
       "fxSmoothstep(a) fxNormalize(v) fxSqrt(x) fxPow(x,y) fxAtan(y,x) fxLog2(x) fxLog(x)"},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RewriteSafeMath(c.text), c.expected);
  }
}

// The starting point of most assembly tests: the pre variant is built and FX_MOTION_REVEAL is 1.
// Tests that need the state variant or the layer stages switch them on in their own copy.
ShaderSwitches PaneDropSwitches() {
  ShaderSwitches switches;
  switches.preEnabled = true;
  switches.engineMotionParams = true;
  return switches;
}

// Checks that `pieces` stand in `text` in this order, the first at its very start.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& pieces) {
  // Reads pieces[0] unconditionally, so the list must not be empty.
  EXPECT_EQ(text.compare(0, pieces[0].size(), pieces[0]), 0) << "does not start with " << pieces[0];
  size_t at = 0;
  for (const std::string& piece : pieces) {
    // Searching from the end of the previous piece keeps pieces from overlapping or sharing text.
    // Other text may lie between two pieces; where they must touch, the caller joins them into one
    // string.
    const size_t found = text.find(piece, at);
    // A failure leaves this helper only, and the calling test goes on with its next check.
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << piece;
    at = found + piece.size();
  }
}

// Direct calls of the seven built-ins that must reach their safe versions, from `from` on.
std::vector<std::string> DirectCalls(const std::string& text, size_t from) {
  // Applies the same definition of a call as the ReplaceCalls cases, but in separate code, so that
  // a mistake in the rewrite is not repeated in its check. If `from` is npos the result is empty,
  // which is why callers first have ExpectInOrder confirm that the library marker is there.
  std::vector<std::string> calls;
  auto identifierChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  // The search for log also stops at every log2, where the '2' behind the match rules it out as a
  // call.
  for (const std::string name : {"smoothstep", "normalize", "sqrt", "pow", "atan", "log2", "log"})
    for (size_t at = text.find(name, from); at != std::string::npos; at = text.find(name, at + 1)) {
      const size_t after = text.find_first_not_of(" \t", at + name.size());
      const bool call = after != std::string::npos && text[after] == '(';
      // Looks at the character before the match, so a name must not stand at the very start of the
      // text. The callers begin at kLibraryStart, which opens with slashes and has the
      // declarations before it.
      const bool standsAlone = !identifierChar(text[at - 1]) && text[at - 1] != '.';
      // Forty characters are enough to recognise the place in a failure message; substr stops by
      // itself at the end of the text.
      if (call && standsAlone) calls.push_back(text.substr(at, 40));
    }
  return calls;
}

// The leading line break is part of the marker. Joined to the declarations in one piece, it makes
// the test fail if anything is inserted between the last uniform and the safe-math block.
const char* const kSafeMathStart = "\n// Numerically safe stand-ins for GLSL built-ins";
// Start and end marks of the common library. The start is also where DirectCalls begins, since the
// safe versions ahead of it have to call the real built-ins.
const char* const kLibraryStart =
    "// ---------------------------------------------------------------- TeskFX common";
const char* const kLibraryEnd =
    "// ---------------------------------------------------------------- end common";

TEST(AssembleEffectShaders, MainVariantStacksDeclarationsSafeMathLibraryBodyAndWrapper) {
  const std::string body = "void main() { fragColor = texture(inputTexture, i_uv); }\n";
  const std::string main = AssembleEffectShaders(body, PaneDropSwitches()).main;
  // The fxPow piece still calls pow, while the library line already says fxSmoothstep: the rewrite
  // covers the library but not the safe-math block. In the body both main and i_uv are renamed,
  // which leaves the name main free for the wrapper.
  ExpectInOrder(main, {
      "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 1\n"
      "#define FX_BRAND 0\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n"
      "uniform sampler2D inertiaField;\n" + std::string(kSafeMathStart),
      // The safe versions themselves call the built-ins.
      "float fxPow( float x, float y ) { return pow( max( x, 1e-30 ), y ); }",
      kLibraryStart,
      "return fxSmoothstep( Luma_Key - 0.04, Luma_Key + 0.04, luma( srcRGB( p ) ) ) * keep;",
      kLibraryEnd,
      "void fxMainTesk() { fragColor = texture(inputTexture, fxUV); }\n",
      "void main()\n{\n\tvec2 uv0 = i_uv / maxUV;",  // the wrapper keeps its own i_uv
  });
  EXPECT_EQ(DirectCalls(main, main.find(kLibraryStart)), std::vector<std::string>{});
}

TEST(AssembleEffectShaders, DefinesFollowTheSwitches) {
  struct Case {
    const char* what;
    // A lambda without captures converts to this plain function pointer, so each row can carry the
    // one switch it sets.
    void (*set)(ShaderSwitches&);
    const char* defines;
  };
  const Case cases[] = {
      {"nothing set", [](ShaderSwitches&) {},
       "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 0\n"
       "#define FX_BRAND 0\n"},
      {"body handles inertia", [](ShaderSwitches& s) { s.bodyHandlesInertia = true; },
       "#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 0\n"
       "#define FX_BRAND 0\n"},
      {"make 3D", [](ShaderSwitches& s) { s.make3D = true; },
       "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 0\n"
       "#define FX_BRAND 0\n"},
      {"engine owns the motion parameters", [](ShaderSwitches& s) { s.engineMotionParams = true; },
       "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 1\n"
       "#define FX_BRAND 0\n"},
      {"brand", [](ShaderSwitches& s) { s.brand = true; },
       "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 0\n"
       "#define FX_BRAND 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh switches for every row, so that each block of defines shows the effect of a single
    // switch. All four defines are written each time, as 0 or 1, and bodyHandlesInertia works
    // inverted: setting it turns FX_GENERIC_INERTIA to 0.
    ShaderSwitches switches;
    c.set(switches);
    const std::string main = AssembleEffectShaders("void main() {}", switches).main;
    // Compares just as many characters as the expected block has; what follows the defines is left
    // to the other tests.
    EXPECT_EQ(main.substr(0, std::string(c.defines).size()), c.defines);
  }
}

TEST(AssembleEffectShaders, PreAndStateVariantsWrapTheirFunctionWithoutMainDeclarations) {
  const std::string body = "vec4 fxPre(vec2 p) { return vec4(p, 0.0, 1.0); }\n"
                           "vec4 fxState(vec2 p) { return stateAt(p); }\n"
                           "void main() { fragColor = srcPM(i_uv / maxUV); }\n";
  // With the pre variant already on, adding the state gives both from one call and one body.
  ShaderSwitches switches = PaneDropSwitches();
  switches.stateEnabled = true;
  // Has to be a named variable, because the rows below hold references to its strings.
  const fx::EffectShaders shaders = AssembleEffectShaders(body, switches);

  struct Case {
    const char* what;
    const std::string& code;
    const char* feature;
    const char* call;
  };
  // The two variants differ in their feature define, in the function they call and in the lower
  // clamp limit: pre results may be negative down to -65000, state results stop at 0.
  const Case cases[] = {
      {"pre", shaders.pre, "#define FX_PRE 1\n", "clamp( fxPre( i_uv / maxUV ), -65000.0, 65000.0 )"},
      {"state", shaders.state, "#define FX_STATE 1\n", "clamp( fxState( i_uv / maxUV ), 0.0, 65000.0 )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The feature define is followed directly by fxUV, so the four FX_ defines of the main variant
    // must be absent here. The body's own main becomes fxUnusedMainTesk because the variant
    // appends a main that calls fxPre or fxState, and i_uv keeps its name.
    ExpectInOrder(c.code, {
        c.feature + std::string("vec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n") +
            kSafeMathStart,
        kLibraryStart,
        "return fxSmoothstep( Luma_Key - 0.04, Luma_Key + 0.04, luma( srcRGB( p ) ) ) * keep;",
        kLibraryEnd,
        "vec4 fxPre(vec2 p) { return vec4(p, 0.0, 1.0); }\n"
        "vec4 fxState(vec2 p) { return stateAt(p); }\n"
        "void fxUnusedMainTesk() { fragColor = srcPM(i_uv / maxUV); }\n",
        c.call,
    });
    EXPECT_EQ(DirectCalls(c.code, c.code.find(kLibraryStart)), std::vector<std::string>{});
    // Searches the whole text, so it catches the uniform's declaration as well as any use of it.
    EXPECT_EQ(c.code.find("inertiaField"), std::string::npos) << "main-only declarations or wrapper";
  }
}

TEST(AssembleEffectShaders, LayerStagesWrapTheirFunctionBehindTheMainDeclarations) {
  const std::string body = "vec4 fxPre(vec2 p) { return vec4(p, 0.0, 1.0); }\n"
                           "void fxLayerVertex() { gl_Position = vec4(0.0); }\n"
                           "void fxLayerFragment() { fragColor = vec4(i_uv, 0.0, 1.0); }\n"
                           "void main() { fragColor = fxLayerColour(); }\n";
  ShaderSwitches switches = PaneDropSwitches();
  switches.layerEnabled = true;
  const fx::EffectShaders shaders = AssembleEffectShaders(body, switches);
  // The same block that opens the main variant. The layer stages put their own defines in front of
  // it, where pre and state leave the four FX_ defines out.
  const std::string declarations =
      "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 1\n"
      "#define FX_BRAND 0\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n"
      "uniform sampler2D inertiaField;\n" + std::string(kSafeMathStart);
  // The body's i_uv stays: a stage's own interpolants are the body's business.
  const std::string keptBody = "vec4 fxPre(vec2 p) { return vec4(p, 0.0, 1.0); }\n"
                               "void fxLayerVertex() { gl_Position = vec4(0.0); }\n"
                               "void fxLayerFragment() { fragColor = vec4(i_uv, 0.0, 1.0); }\n"
                               "void fxUnusedMainTesk() { fragColor = fxLayerColour(); }\n";
  struct Case {
    const char* what;
    const std::string& code;
    const char* stage;
    const char* call;
  };
  // The vertex stage carries both defines and the fragment stage only FX_LAYER, so shared code can
  // tell the two apart by FX_VERTEX.
  const Case cases[] = {
      {"vertex", shaders.layerVertex, "#define FX_LAYER 1\n#define FX_VERTEX 1\n",
       "\nvoid main() { fxLayerVertex(); }\n"},
      {"fragment", shaders.layerFragment, "#define FX_LAYER 1\n", "\nvoid main() { fxLayerFragment(); }\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last piece is one joined string: lag, layer code, body and closing main must follow each
    // other with nothing in between. The lag and layer sources are expected in rewritten form, as
    // their calls go to the safe versions too.
    ExpectInOrder(c.code, {c.stage + declarations, kLibraryStart, kLibraryEnd,
                           RewriteSafeMath(kLagFS) + RewriteSafeMath(kLayerFS) + keptBody + c.call});
    // ExpectInOrder accepts further text behind its last piece, so the end needs a check of its
    // own.
    EXPECT_EQ(c.code.substr(c.code.size() - std::string(c.call).size()), c.call) << "ends with its main";
    EXPECT_EQ(DirectCalls(c.code, c.code.find(kLibraryStart)), std::vector<std::string>{});
  }
  // Looks for the define and not the bare name, because shared code may still test FX_VERTEX.
  EXPECT_EQ(shaders.layerFragment.find("#define FX_VERTEX"), std::string::npos);

  // Every variant can name the layers; the main variant reads them at its pixel.
  for (const std::string* code : {&shaders.main, &shaders.pre}) {
    EXPECT_NE(code->find(RewriteSafeMath(kLayerFS)), std::string::npos);
  }
  EXPECT_NE(shaders.main.find("void fxMainTesk() { fragColor = fxLayerColour(); }\n"), std::string::npos);
}

// The main variant is built whatever the switches say. An empty string is how the others report
// that they were not asked for.
TEST(AssembleEffectShaders, VariantsThatAreNotEnabledAreEmpty) {
  const fx::EffectShaders shaders = AssembleEffectShaders("void main() {}", ShaderSwitches());
  EXPECT_FALSE(shaders.main.empty());
  EXPECT_TRUE(shaders.pre.empty());
  EXPECT_TRUE(shaders.state.empty());
  EXPECT_TRUE(shaders.layerVertex.empty());
  EXPECT_TRUE(shaders.layerFragment.empty());
  EXPECT_EQ(shaders.main.find("layerTex"), std::string::npos) << "no layer declarations";
}

// Only the exact text "void main()" counts, and only its first occurrence; any other spacing
// leaves the body as it was. The i_uv replacement is plain text and covers every occurrence, even
// within a longer name: my_i_uvec becomes my_fxUVec in the main variant, while pre keeps it.
TEST(AssembleEffectShaders, RenamesTheFirstExactMainAndIUvInTheMainVariantOnly) {
  struct Case {
    const char* what;
    std::string body;
    std::string mainBody;
    std::string preBody;
  };
  const Case cases[] = {
      {"first occurrence only", "void main() {}\nvoid main() {}\n",
       "void fxMainTesk() {}\nvoid main() {}\n", "void fxUnusedMainTesk() {}\nvoid main() {}\n"},
      {"blank inside the parentheses", "void main () {}\n", "void main () {}\n", "void main () {}\n"},
      {"two blanks after void", "void  main() {}\n", "void  main() {}\n", "void  main() {}\n"},
      {"no main at all", "vec4 fxPre(vec2 p) { return vec4(0.0); }\n",
       "vec4 fxPre(vec2 p) { return vec4(0.0); }\n", "vec4 fxPre(vec2 p) { return vec4(0.0); }\n"},
      {"i_uv inside identifiers", "void main() { vec2 my_i_uvec = i_uv; }\n",
       "void fxMainTesk() { vec2 my_fxUVec = fxUV; }\n",
       "void fxUnusedMainTesk() { vec2 my_i_uvec = i_uv; }\n"},
  };
  // The main variant has the lag between the library and the body, for its wrapper.
  const std::string library = RewriteSafeMath(kCommonFS);
  const std::string lag = RewriteSafeMath(kLagFS);
  const std::string wrapper = RewriteSafeMath(kMainWrapFS);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fx::EffectShaders shaders = AssembleEffectShaders(c.body, PaneDropSwitches());
    // One joined string, so the renamed body must sit directly between the lag and the wrapper.
    // The pre variant below has the body straight behind the library, without the lag.
    EXPECT_NE(shaders.main.find(library + lag + c.mainBody + wrapper), std::string::npos);
    EXPECT_NE(shaders.pre.find(library + c.preBody + "\nvoid main()"), std::string::npos);
  }
}

// A case-sensitive search for the bare text, with no regard for comments or word limits. "// no
// inertia here" therefore counts, while Inertia with a capital and bodyvelocity with a small v do
// not.
TEST(BodyHandlesInertia, LooksForBodyVelOrInertiaAnywhere) {
  const struct {
    const char* body;
    bool handles;
  } cases[] = {
      {"vec2 v = bodyVel(uv);", true},
      {"// no inertia here\nvoid main() {}", true},
      {"uniform float Inertia;", false},
      {"vec2 bodyvelocity;", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(fx::BodyHandlesInertia(c.body), c.handles);
  }
}

TEST(BodyHandlesInertia, AnInertiaCommentSwitchesGenericInertiaOff) {
  const std::string body = "// inertia is done by hand below\nvoid main() {}\n";
  ShaderSwitches switches = PaneDropSwitches();
  // The result is carried into the switches by hand: BodyHandlesInertia only answers, and the
  // define follows the switch.
  switches.bodyHandlesInertia = fx::BodyHandlesInertia(body);
  const std::string main = AssembleEffectShaders(body, switches).main;
  // rfind with position 0 can match only at the very start, so this is a test for the prefix.
  EXPECT_EQ(main.rfind("#define FX_GENERIC_INERTIA 0\n", 0), 0u);
}

}  // namespace
