// The two kinds of plugMain argument the Windows test hosts pass: a number and a pointer.
#pragma once

#include <cstdint>

#include "FFGL.h"

namespace smoke {

inline FFMixed Number(uint32_t value) {
  FFMixed mixed{};
  mixed.UIntValue = value;
  return mixed;
}

inline FFMixed Pointer(const void* pointer) {
  FFMixed mixed{};
  mixed.PointerValue = const_cast<void*>(pointer);
  return mixed;
}

}  // namespace smoke
