// Which client calls the filter, known by the library the call comes from, and the
// frame layout and time unit that follow from it.
//
// ffmpeg's frei0r filter (libavfilter) gives its time in milliseconds up to libavfilter 10
// (ffmpeg 7.1) and in seconds from 11.14 (ffmpeg 8.1) on; earlier 11.x versions are taken
// as milliseconds, as before. The other clients give seconds. libavfilter 8.44 (ffmpeg 5.1) hands over frames whose rows start every
// ceil(width / 16) x 16 pixels, whatever the machine: it allocates the output, and a copy
// of an input laid out otherwise, with lines aligned to 16 pixels, while frei0r has no way
// to say a row stride. Other libavfilter versions are taken at their word, rows of width
// pixels: a stride that is not known for sure would read and write beyond their frames.
#pragma once

namespace frei0r {

struct ClientCaller {
  bool ffmpeg = false;
  unsigned avfilterVersion = 0;  // LIBAVFILTER_VERSION_INT of ffmpeg's library, else 0
};

// The client whose code lies at `returnAddress`.
ClientCaller IdentifyCaller(const void* returnAddress);

// Seconds per unit of the client's time.
double SecondsPerUnit(const ClientCaller& caller);

// Pixels from the start of one row of the client's frames to the next.
int RowLength(const ClientCaller& caller, int width);

}  // namespace frei0r
