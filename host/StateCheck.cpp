/*
 * Reads OpenGL state back and describes the first difference from what is expected. FirstChange
 * goes from a pending error through program, texture and buffer bindings to the drawing settings,
 * which are all held against fixed defaults. It ends with the framebuffers, viewport and clear
 * colour, which are held against a HostState that HostState::Current can capture beforehand. The
 * walk stops at the first hit, so one answer does not rule out further changes. The context must
 * be current on the calling thread throughout.
 */
#include "StateCheck.h"

#include <GL/glew.h>

#include <iterator>
#include <sstream>
#include <utility>

namespace host {
namespace {

// `value` starts at 0 because GL writes nothing when it rejects a query; the caller then gets 0
// instead of an undefined number.
GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// Values without a case come out in decimal, for example GL_DST_ALPHA (0x0304) as "772". GL reuses
// small numbers, so a constant such as GL_POINTS cannot be added: it is 0, like GL_ZERO.
std::string Enum(GLint value) {
  switch (value) {
    case GL_FUNC_ADD: return "GL_FUNC_ADD";
    case GL_FUNC_SUBTRACT: return "GL_FUNC_SUBTRACT";
    case GL_FUNC_REVERSE_SUBTRACT: return "GL_FUNC_REVERSE_SUBTRACT";
    case GL_MIN: return "GL_MIN";
    case GL_MAX: return "GL_MAX";
    case GL_ZERO: return "GL_ZERO";
    case GL_ONE: return "GL_ONE";
    case GL_SRC_ALPHA: return "GL_SRC_ALPHA";
    case GL_ONE_MINUS_SRC_ALPHA: return "GL_ONE_MINUS_SRC_ALPHA";
    case GL_LESS: return "GL_LESS";
    case GL_LEQUAL: return "GL_LEQUAL";
    case GL_ALWAYS: return "GL_ALWAYS";
    case GL_LINE: return "GL_LINE";
    case GL_POINT: return "GL_POINT";
    case GL_CW: return "GL_CW";
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return std::to_string(value);
  }
}

// Joins the values with commas, such as "0,0,640,360". A stream prints 1.0f as "1" where
// std::to_string would give "1.000000". It shows six significant digits, so two floats that differ
// only slightly can look the same in a message.
template <typename T>
std::string ListText(const std::array<T, 4>& v) {
  std::string text;
  for (size_t i = 0; i < v.size(); ++i) {
    std::ostringstream number;
    number << v[i];
    text += (i ? "," : "") + number.str();
  }
  return text;
}

// `query` is the name glGetIntegerv takes to report what is bound; `target` is only text for the
// message.
struct Binding {
  GLenum query;
  const char* target;
};

// These queries answer for the active texture unit alone, which is why FirstBoundTexture switches
// through the units.
constexpr Binding kTextureBindings[] = {
    {GL_TEXTURE_BINDING_1D, "GL_TEXTURE_1D"},
    {GL_TEXTURE_BINDING_2D, "GL_TEXTURE_2D"},
    {GL_TEXTURE_BINDING_3D, "GL_TEXTURE_3D"},
    {GL_TEXTURE_BINDING_CUBE_MAP, "GL_TEXTURE_CUBE_MAP"},
    {GL_TEXTURE_BINDING_RECTANGLE, "GL_TEXTURE_RECTANGLE"},
    {GL_TEXTURE_BINDING_1D_ARRAY, "GL_TEXTURE_1D_ARRAY"},
    {GL_TEXTURE_BINDING_2D_ARRAY, "GL_TEXTURE_2D_ARRAY"},
    {GL_TEXTURE_BINDING_BUFFER, "GL_TEXTURE_BUFFER"},
    {GL_TEXTURE_BINDING_2D_MULTISAMPLE, "GL_TEXTURE_2D_MULTISAMPLE"},
};

// The element-array binding belongs to the vertex array, so it is read once VAO 0 is confirmed.
constexpr Binding kBufferBindings[] = {
    {GL_ARRAY_BUFFER_BINDING, "GL_ARRAY_BUFFER"},
    {GL_ELEMENT_ARRAY_BUFFER_BINDING, "GL_ELEMENT_ARRAY_BUFFER"},
    {GL_UNIFORM_BUFFER_BINDING, "GL_UNIFORM_BUFFER"},
    {GL_DRAW_INDIRECT_BUFFER_BINDING, "GL_DRAW_INDIRECT_BUFFER"},
    {GL_PIXEL_PACK_BUFFER_BINDING, "GL_PIXEL_PACK_BUFFER"},
    {GL_PIXEL_UNPACK_BUFFER_BINDING, "GL_PIXEL_UNPACK_BUFFER"},
    {GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, "GL_TRANSFORM_FEEDBACK_BUFFER"},
};

struct Switch {
  GLenum capability;
  const char* name;
};

// All three are off in a new context. `name` has to read well before " is on".
constexpr Switch kMustBeOff[] = {
    {GL_BLEND, "blending"},
    {GL_CULL_FACE, "culling"},
    {GL_DEPTH_TEST, "the depth test"},
};

}  // namespace

// The viewport and clear colour queries write four values each, exactly filling the arrays.
HostState HostState::Current() {
  HostState state;
  state.drawFramebuffer = unsigned(Integer(GL_DRAW_FRAMEBUFFER_BINDING));
  state.readFramebuffer = unsigned(Integer(GL_READ_FRAMEBUFFER_BINDING));
  glGetIntegerv(GL_VIEWPORT, state.viewport.data());
  glGetFloatv(GL_COLOR_CLEAR_VALUE, state.clearColour.data());
  return state;
}

// The unit count is a fixed limit of the context, so it is read once and kept for every later
// check.
StateCheck::StateCheck() : textureUnits_(Integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS)) {}

std::string StateCheck::FirstChange(const HostState& expected) const {
  // This comes first so that the error reported was pending before the queries below ran.
  // glGetError clears the flag it returns, so the same error is not reported twice.
  if (GLenum error = glGetError(); error != GL_NO_ERROR)
    return "GL error " + Enum(GLint(error)) + " is pending";
  // Name 0 means "none" for programs, vertex arrays, textures and buffers, so in these checks any
  // other value is a change.
  if (GLint program = Integer(GL_CURRENT_PROGRAM))
    return "current program is " + std::to_string(program);
  // GL reports the unit as an enum, so GL_TEXTURE3 minus GL_TEXTURE0 gives 3. This must run before
  // FirstBoundTexture, which leaves unit 0 active and would hide the change.
  if (GLint unit = Integer(GL_ACTIVE_TEXTURE) - GL_TEXTURE0)
    return "active texture unit is " + std::to_string(unit);
  std::string texture = FirstBoundTexture();
  if (!texture.empty()) return texture;
  if (GLint vao = Integer(GL_VERTEX_ARRAY_BINDING))
    return "vertex array " + std::to_string(vao) + " is bound";
  for (const Binding& buffer : kBufferBindings)
    if (GLint name = Integer(buffer.query))
      return std::string(buffer.target) + " has buffer " + std::to_string(name) + " bound";

  // There is room for two values because GL may answer with a front and a back mode. Only the
  // first is compared.
  GLint polygonMode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  if (polygonMode[0] != GL_FILL) return "polygon mode is " + Enum(polygonMode[0]);
  for (const Switch& s : kMustBeOff)
    if (glIsEnabled(s.capability)) return std::string(s.name) + " is on";
  if (GLint face = Integer(GL_FRONT_FACE); face != GL_CCW) return "front face is " + Enum(face);

  const std::pair<GLenum, const char*> blendSettings[] = {
      {GL_BLEND_EQUATION_RGB, "colour blend equation"},
      {GL_BLEND_EQUATION_ALPHA, "alpha blend equation"},
      {GL_BLEND_SRC_RGB, "colour blend source factor"},
      {GL_BLEND_DST_RGB, "colour blend destination factor"},
      {GL_BLEND_SRC_ALPHA, "alpha blend source factor"},
      {GL_BLEND_DST_ALPHA, "alpha blend destination factor"},
  };
  // Entry i is the default of blendSettings[i], so both lists must keep the same order and length.
  // The defaults mean source times one plus destination times zero.
  const GLint blendDefaults[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
  // The comparison is written out because GL_ZERO is 0: a factor that reads 0 where GL_ONE is
  // expected must still count as a change. These settings are checked even though blending is off
  // by now.
  for (size_t i = 0; i < std::size(blendSettings); ++i)
    if (GLint value = Integer(blendSettings[i].first); value != blendDefaults[i])
      return std::string(blendSettings[i].second) + " is " + Enum(value);

  if (GLint func = Integer(GL_DEPTH_FUNC); func != GL_LESS) return "depth function is " + Enum(func);
  GLboolean depthMask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  if (!depthMask) return "depth writes are off";
  GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
  // Indexing the literal picks the channel's letter: c = 2 gives "B".
  for (int c = 0; c < 4; ++c)
    if (!colourMask[c]) return std::string("colour writes are off for ") + "RGBA"[c];

  // The clear colour is compared exactly, without a tolerance. An expected state taken with
  // Current comes from the same queries, so an untouched value compares equal.
  const HostState actual = HostState::Current();
  if (actual.drawFramebuffer != expected.drawFramebuffer)
    return "draw framebuffer is " + std::to_string(actual.drawFramebuffer) + ", expected " +
           std::to_string(expected.drawFramebuffer);
  if (actual.readFramebuffer != expected.readFramebuffer)
    return "read framebuffer is " + std::to_string(actual.readFramebuffer) + ", expected " +
           std::to_string(expected.readFramebuffer);
  if (actual.viewport != expected.viewport)
    return "viewport is " + ListText(actual.viewport) + ", expected " +
           ListText(expected.viewport);
  if (actual.clearColour != expected.clearColour)
    return "clear colour is " + ListText(actual.clearColour) + ", expected " +
           ListText(expected.clearColour);
  return "";
}

// Visits every unit, then makes unit 0 active again (it was active when we started).
std::string StateCheck::FirstBoundTexture() const {
  std::string found;
  // Unit numbers count from 0, so the last one visited is textureUnits_ - 1. A non-empty `found`
  // ends this loop, since the break below leaves only the inner one.
  for (int unit = 0; unit < textureUnits_ && found.empty(); ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    for (const Binding& texture : kTextureBindings) {
      if (GLint name = Integer(texture.query)) {
        found = "texture unit " + std::to_string(unit) + " has " + texture.target +
                " bound (texture " + std::to_string(name) + ")";
        break;
      }
    }
  }
  // Reached whether or not something was found; returning from inside the loop would leave another
  // unit active.
  glActiveTexture(GL_TEXTURE0);
  return found;
}

}  // namespace host
