/*
 * Passes each line to the sink held in one atomic pointer, loaded once per call so that a swap on
 * another thread cannot turn it null between test and call.
 */
#include "LogHook.h"

#include <atomic>

#include "Platform.h"

namespace diag {
namespace {

std::atomic<LogSink> installedSink{nullptr};

}  // namespace

void SetLogSink(LogSink sink) { installedSink.store(sink); }

void Log(const std::string& line) {
  if (const LogSink sink = installedSink.load())
    sink(line.c_str());
  else
    platform::LogLine(line);
}

}  // namespace diag
