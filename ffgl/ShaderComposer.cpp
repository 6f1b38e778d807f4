#include "ShaderComposer.h"

#include "shaders/FragmentPrelude.h"
#include "shaders/QuickStart.h"
#include "shaders/VertexPrelude.h"

namespace ffglqs {

std::string ComposeFragmentShader(const std::vector<std::string>& parameterUniforms,
                                  const std::string& code) {
  std::string text = kFragmentPreludeFS;
  for (const std::string& name : parameterUniforms) text += "uniform float " + name + ";\n";
  text += code;
  return text;
}

std::string ComposeVertexShader(const std::vector<std::string>& parameterUniforms,
                                const std::string& code) {
  std::string text = kVertexPreludeVS;
  for (const std::string& name : parameterUniforms) text += "uniform float " + name + ";\n";
  text += code;
  return text;
}

const char* QuickStartVertexShader() {
  return kQuickStartVS;
}

}  // namespace ffglqs
