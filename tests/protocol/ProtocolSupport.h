// Shared pieces of the end-to-end tests: one headless GL context per test program, the
// built plugin libraries by path, and small pictures to render.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GLContext.h"
#include "HostTextures.h"
#include "LibraryPath.h"
#include "Plugin.h"

namespace protocol_test {

// The context every test of the program renders in; current after the call.
host::GLContext& MainContext();

// Loads a plugin by path with the context check after every call.
std::unique_ptr<host::Plugin> LoadChecked(const std::string& path);

// An opaque picture with a different colour in every pixel, premultiplied.
host::Image Gradient(host::Size size);

// Names of every GL program that exists among the first names of the current context.
std::set<unsigned> LivePrograms();

// Every texture, framebuffer, program, buffer, vertex array and query among the first
// names of the current context, as "texture 5".
std::set<std::string> LiveObjects();

// A host framebuffer with a float colour texture, for reading values back exactly (RGBA32F)
// or as hosts with 16-bit processing bind it (RGBA16F); neither clamps what is drawn.
class FloatTarget {
 public:
  enum class Format { RGBA32F, RGBA16F };
  explicit FloatTarget(host::Size size, Format format = Format::RGBA32F);
  ~FloatTarget();
  // FF_PROCESS_OPENGL of `instance` with this target bound and its full viewport.
  uint32_t Process(host::Plugin& plugin, void* instance, const host::InputTexture& input);
  // The same with the viewport (x, y, width, height) inside the target.
  uint32_t Process(host::Plugin& plugin, void* instance, const host::InputTexture& input,
                   const std::array<int, 4>& viewport);
  // The same with any input record and the full viewport.
  uint32_t Process(host::Plugin& plugin, void* instance, FFGLTextureStruct input);
  // Every pixel set to `value`.
  void Fill(const std::array<float, 4>& value);
  // The RGBA value of the pixel at (x, y), counted from the bottom left.
  std::array<float, 4> Pixel(uint32_t x, uint32_t y) const;
  // Every pixel, RGBA, rows from the bottom.
  std::vector<float> Pixels() const;

 private:
  uint32_t Process(host::Plugin& plugin, void* instance, FFGLTextureStruct record,
                   const std::array<int, 4>& viewport);

  host::Size size_;
  unsigned texture_ = 0, framebuffer_ = 0;
};

using host::Number;
using host::Pointer;
float AsFloat(FFMixed answer);

}  // namespace protocol_test
