// The window systems a Linux process may render with, EGL and GLX, found among the
// libraries the process has already loaded: a library of ours links neither, and works in
// whichever context its host made current.
#pragma once

namespace platform::windowsystem {

// The current EGL or GLX context of this thread (EGL first); null when there is none.
const void* CurrentEGLContext();
const void* CurrentGLXContext();

// A GLX function from the GLX library the process has loaded; null when none is loaded
// or it has no such function.
void* LoadedGLXFunction(const char* name);

}  // namespace platform::windowsystem
