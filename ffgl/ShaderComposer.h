// Composition of an effect's fragment code into a complete fragment shader: the fixed
// prelude (version, output, default uniforms, input), one float uniform per parameter,
// then the effect's own text. Pairs with the quick-start vertex stage, which outputs
// i_uv = vUV * maxUV.
#pragma once

#include <string>
#include <vector>

namespace ffglqs {

// `parameterUniforms`: the parameter names in index order; each becomes a float uniform.
std::string ComposeFragmentShader(const std::vector<std::string>& parameterUniforms,
                                  const std::string& code);

// The same for an effect's own vertex stage: the prelude declares the default uniforms,
// the input texture and the output i_uv.
std::string ComposeVertexShader(const std::vector<std::string>& parameterUniforms,
                                const std::string& code);

// The quick-start vertex stage used with composed fragment shaders.
const char* QuickStartVertexShader();

}  // namespace ffglqs
