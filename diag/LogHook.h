// Where the diagnostics' lines go. A front whose host hands it a log sink installs it
// here; without one, lines go to the platform's log output.
#pragma once

#include <string>

namespace diag {

using LogSink = void (*)(const char* line);

// Null puts the platform's log output back. May be called from any thread.
void SetLogSink(LogSink sink);
void Log(const std::string& line);

}  // namespace diag
