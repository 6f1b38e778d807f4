// How each system starts GLEW in the current context, for LoadGLEntryPoints.
#pragma once

namespace platform::detail {

// Runs GLEW's load in the current context; false when the system's answer is a failure.
bool InitialiseGLEW();

}  // namespace platform::detail
