// One frei0r filter instance: a frame size, the client's parameter values, and, from the
// first update on, its own GL context with the effect and the frame transfer in it.
// Nothing touches GL before the first update: GStreamer and MLT construct instances only
// to ask for their parameters.
//
// Threads: the parameter values are atomics, so a client may set them from one thread
// while another updates (GStreamer does). Every call that uses GL holds the engine lock,
// one per process, because the engine's process-wide tables (output pool, blank textures,
// diagnostics) are made for one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "ClientCaller.h"
#include "ClientClock.h"
#include "Effect.h"
#include "FrameTransfer.h"
#include "HeadlessContext.h"

namespace frei0r {

class FilterInstance {
 public:
  FilterInstance(unsigned width, unsigned height);
  // Tears the effect down in its own context, on whatever thread this runs.
  ~FilterInstance();
  FilterInstance(const FilterInstance&) = delete;
  FilterInstance& operator=(const FilterInstance&) = delete;

  // Client values in 0..1; a value that is not a number is ignored, others are clamped.
  void SetParameter(int index, double value);
  double GetParameter(int index) const;

  // One frame at `clientTime`, in the time unit and row layout of `caller`. When GL
  // cannot be had the frame passes unchanged.
  void Update(double clientTime, const ClientCaller& caller, const uint32_t* in, uint32_t* out);

 private:
  // The effect and the frame transfer in the current context, made at the first update;
  // false when they cannot be made (tried once).
  bool Ready();
  void Render(double hostTime, int rowLength, const uint32_t* in, uint32_t* out);
  void SendParameters();
  // Logs the first GL error an instance meets and clears the error flags.
  void ReportGLErrors();
  void PassUnchanged(int rowLength, const uint32_t* in, uint32_t* out) const;

  const int width_, height_;
  std::unique_ptr<std::atomic<double>[]> values_;
  ClientClock clock_;
  bool tried_ = false;  // to make the context
  bool setUpFailed_ = false;
  std::unique_ptr<HeadlessContext> context_;
  std::unique_ptr<ffglqs::Effect> effect_;
  FrameTransfer transfer_;
  bool reportedNotCurrent_ = false;
  bool reportedGLError_ = false;
};

}  // namespace frei0r
