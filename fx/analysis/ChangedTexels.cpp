/*
 * Builds one single-channel target and two framebuffers that share it, so drawing can alternate
 * between the stabilised members while the changed texels stay in one texture.
 */
#include "ChangedTexels.h"

namespace fx {

bool ChangedTexels::Create(const PingPongPair& stabilised) {
  Release();
  const RenderTarget& first = stabilised.Member(0);
  bool created = target_.Create(first.Width(), first.Height(), GL_R8);
  // `created` ends the loop at the first failure; the Release below then drops whatever was built.
  for (int member = 0; created && member < 2; ++member)
    created = CreateTwoOutputFramebuffer(framebuffers_[member],
                                         stabilised.Member(member).TextureName(),
                                         target_.TextureName());
  if (!created) Release();
  return created;
}

void ChangedTexels::Release() {
  target_.Release();
  framebuffers_[0].Release();
  framebuffers_[1].Release();
}

}  // namespace fx
