/*
 * Carries a frame from client memory to the effect's input texture and from its output back to
 * client memory. Upload fills client_ and converts it into input_; after the effect has drawn,
 * Read converts output_ into client_ and reads that back. The same texture serves both ways, so
 * Upload, drawing and Read must follow in that order within a frame.
 */
#include "FrameTransfer.h"

#include "Scopes.h"
#include "shaders/FullScreen.h"
#include "shaders/ToClientFrame.h"
#include "shaders/ToEffectInput.h"

namespace frei0r {

bool FrameTransfer::Create(int width, int height) {
  // The chain stops at the first failure, so Release must cope with members that were not made.
  const bool made = client_.Create(width, height, GL_RGBA8) &&
                    input_.Create(width, height, GL_RGBA8) &&
                    output_.Create(width, height, GL_RGBA8) &&
                    toInput_.Compile(kFullScreenVS, kToEffectInputFS) &&
                    toClient_.Compile(kFullScreenVS, kToClientFrameFS);
  if (!made) {
    Release();
    return false;
  }
  quad_.Initialise();
  return true;
}

void FrameTransfer::Release() {
  client_.Release();
  input_.Release();
  output_.Release();
  toInput_.Release();
  toClient_.Release();
  quad_.Release();
}

void FrameTransfer::Upload(const uint32_t* clientFrame, int rowLength) {
  {
    ffglex::Scoped2DTextureBinding bound(client_.TextureName());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, client_.Width(), client_.Height(), GL_RGBA,
                    GL_UNSIGNED_BYTE, clientFrame);
    // Row length is context state: left set, it would skew later uploads by other code. 0 means
    // rows as wide as the picture.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  Convert(toInput_, client_, input_);
}

FFGLTextureStruct FrameTransfer::Input() const {
  const auto width = uint32_t(input_.Width()), height = uint32_t(input_.Height());
  return {width, height, width, height, input_.TextureName()};
}

void FrameTransfer::Read(uint32_t* clientFrame, int rowLength) {
  // Overwrites the uploaded frame, which is no longer needed once input_ has been made from it.
  Convert(toClient_, output_, client_);
  ffglex::ScopedFBOBinding bound(client_.FramebufferName());
  glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
  glReadPixels(0, 0, client_.Width(), client_.Height(), GL_RGBA, GL_UNSIGNED_BYTE, clientFrame);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

void FrameTransfer::Convert(ffglex::FFGLShader& pass, const fx::RenderTarget& from,
                            fx::RenderTarget& to) {
  ffglex::ScopedFBOBinding target(to.FramebufferName());
  // The viewport must match the target for the quad to cover all of it.
  ffglex::ScopedViewport viewport(0, 0, to.Width(), to.Height());
  ffglex::ScopedShaderBinding program(pass.GetGLID());
  ffglex::Scoped2DTextureBinding texture(from.TextureName());
  pass.Set("picture", 0);
  quad_.Draw();
}

}  // namespace frei0r
