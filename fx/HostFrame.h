// Checks of what the host hands a frame, made before any GL call that would leave an
// error behind for the host when the answer is no.
#pragma once

#include "ContextFeatures.h"
#include "FFGL.h"

namespace fx {

// The input's record can describe a real texture (an allocated size of at least one texel
// and at most the context's largest texture a side, no smaller than the picture) and names
// a live 2D texture of the current context: not 0, deleted, never made, one of the frames'
// own targets (FrameTextures) or a texture of another kind (asked directly where the
// context can, else by binding it on the active unit, which is then left with no texture,
// as the host hands it).
bool IsUsableInput(const FFGLTextureStruct& input, const ffglex::ContextFeatures& context);
// The framebuffer bound for drawing is complete (a context without a default framebuffer
// has none bound at 0).
bool CanDrawIntoBoundFramebuffer();

}  // namespace fx
