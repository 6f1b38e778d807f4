/*
 * Builds shader text by joining a stage's fixed prelude, the parameter uniforms and the effect's
 * code.
 */
#include "ShaderComposer.h"

#include "shaders/FragmentPrelude.h"
#include "shaders/QuickStart.h"
#include "shaders/VertexPrelude.h"

namespace ffglqs {

namespace {

std::string Compose(const char* prelude, const std::vector<std::string>& parameterUniforms,
                    const std::string& code) {
  // The prelude leads because GLSL wants its version line first; the uniforms precede the code
  // that uses them. A parameter "Speed" adds "uniform float Speed;", so names must be valid GLSL
  // identifiers.
  std::string text = prelude;
  for (const std::string& name : parameterUniforms) text += "uniform float " + name + ";\n";
  text += code;
  return text;
}

}  // namespace

std::string ComposeFragmentShader(const std::vector<std::string>& parameterUniforms,
                                  const std::string& code) {
  return Compose(kFragmentPreludeFS, parameterUniforms, code);
}

std::string ComposeVertexShader(const std::vector<std::string>& parameterUniforms,
                                const std::string& code) {
  return Compose(kVertexPreludeVS, parameterUniforms, code);
}

const char* QuickStartVertexShader() {
  return kQuickStartVS;
}

}  // namespace ffglqs
