// The analysis fields and the picture of two fixed renders, frame by frame, against a
// reference written earlier by the same tool: the check a change of rounding in the field
// passes has to pass. Each render is 4 s at 30 fps of 640x360: the keyed figure with
// Scope "Person" and Motion_Mode "Motion", and the moving scene with the defaults.
//
//   field_check dump FILE            renders both and writes every frame's fields to FILE
//   field_check compare FILE [SHEET] renders both again and compares them with FILE; with
//                                    SHEET, writes SHEET-figure.png and SHEET-scene.png:
//                                    6 frames as reference | now | difference x 8
//
// Per render it prints, for the spring displacement (the physics field's ba, the length
// of the difference per texel), the worst frame's mean and 99.9th percentile and the
// largest difference; for the mask field (all channels) and the reveal history (the
// trail the picture reads) the worst frame's mean and the largest difference; for the picture the
// same in 8-bit steps and the share of pixels more than one step apart. Also the frame
// of the largest difference, and how many texels over all frames lie beyond the field
// rule's limit (1e-2 for the displacement, 8/255 for mask and reveal).
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "GLContext.h"
#include "HostTextures.h"
#include "Image.h"
#include "PICT_PaneDrop.h"
#include "Patterns.h"
#include "Scopes.h"

namespace {

constexpr host::Size kSize{640, 360};
constexpr int kFrames = 120;
constexpr double kFps = 30.0;
constexpr int kSheetFrames[] = {10, 30, 50, 70, 90, 110};

// The effect with its fields in reach.
class Probe : public PICT_PaneDrop {
 public:
  Probe() { SetClockSource(ClockSource::HostTime); }
  void Set(const char* name, float value) { FindParam(name)->SetValue(value); }
  using FXBase::Fields;
  using FXBase::Stab;
};

struct Render {
  const char* name;
  bool figure;
  std::vector<std::pair<const char*, float>> settings;
};

const Render kRenders[] = {
    {"figure", true, {{"Scope", 1.f}, {"Motion_Mode", 1.f}}},
    {"scene", false, {}},
};

// One frame's fields and picture.
struct Frame {
  std::vector<float> displacement;  // ba, two per texel
  std::vector<float> mask;          // rgba
  std::vector<float> reveal;        // the history; empty without it
  std::vector<std::uint8_t> picture;  // premultiplied RGBA8, top row first
};

std::vector<float> ReadTarget(const fx::RenderTarget& target, GLenum format, int channels) {
  std::vector<float> texels(size_t(target.Width()) * target.Height() * channels);
  ffglex::ScopedFBOBinding binding(target.FramebufferName());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, target.Width(), target.Height(), format, GL_FLOAT, texels.data());
  return texels;
}

std::vector<float> Displacement(const fx::RenderTarget& physics) {
  const std::vector<float> rgba = ReadTarget(physics, GL_RGBA, 4);
  std::vector<float> ba;
  ba.reserve(rgba.size() / 2);
  for (size_t i = 0; i < rgba.size(); i += 4) ba.insert(ba.end(), {rgba[i + 2], rgba[i + 3]});
  return ba;
}

// Renders one of the two and hands every frame to `use(index, frame)`.
template <typename Use>
void RenderFrames(const Render& render, Use&& use) {
  Probe probe;
  if (probe.InitGL(FFGLViewportStruct{0, 0, kSize.width, kSize.height}) != FF_SUCCESS)
    throw std::runtime_error("the effect does not initialise");
  for (const auto& [name, value] : render.settings) probe.Set(name, value);
  host::HostFramebuffer output;
  output.Resize(kSize);
  host::InputTexture input;
  for (int index = 0; index < kFrames; ++index) {
    const double seconds = index / kFps;
    input.Upload(host::Premultiplied(render.figure ? host::FigureFrame(kSize, seconds)
                                                   : host::SceneFrame(kSize, seconds)));
    output.Clear();
    probe.SetTime(seconds);
    {
      host::FramebufferScope scope(output);
      FFGLTextureStruct texture = input.Record();
      FFGLTextureStruct* inputs[] = {&texture};
      if (probe.ProcessOpenGL(ProcessOpenGLStruct{1, inputs, output.Name()}) != FF_SUCCESS)
        throw std::runtime_error("a frame failed");
    }
    Frame frame;
    frame.displacement = Displacement(probe.Fields().PhysicsPair().Read());
    frame.mask = ReadTarget(probe.Fields().MaskPair().Read(), GL_RGBA, 4);
    if (probe.Stab().RevealActive() && probe.Stab().Reveal().Exists())
      frame.reveal = ReadTarget(probe.Stab().Reveal().Read(), GL_RED, 1);
    frame.picture = output.Read().rgba;
    use(index, frame);
  }
  input.Release();
  output.Release();
  probe.DeInitGL();
}

template <typename T>
void Put(std::ofstream& out, const std::vector<T>& values) {
  const std::uint64_t count = values.size();
  out.write(reinterpret_cast<const char*>(&count), sizeof count);
  out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(count * sizeof(T)));
}

template <typename T>
std::vector<T> Get(std::ifstream& in) {
  std::uint64_t count = 0;
  in.read(reinterpret_cast<char*>(&count), sizeof count);
  std::vector<T> values(count);
  in.read(reinterpret_cast<char*>(values.data()), std::streamsize(count * sizeof(T)));
  if (!in) throw std::runtime_error("the reference file is short");
  return values;
}

// Differences of one quantity over the frames of a render.
struct Tally {
  explicit Tally(double limit = 0) : limit(limit) {}
  double limit;  // the differences above it are counted
  double worstMean = 0, worstHigh = 0, largest = 0, meanSum = 0;
  int frames = 0, largestFrame = 0;
  long above = 0;
  double share = 0;  // picture: the largest share of pixels more than one step apart

  void Add(std::vector<double> differences) {
    if (differences.empty()) return;
    double sum = 0;
    for (double d : differences) {
      sum += d;
      above += limit > 0 && d > limit;
    }
    const double mean = sum / double(differences.size());
    const size_t at = std::min(differences.size() - 1, size_t(0.999 * double(differences.size())));
    std::nth_element(differences.begin(), differences.begin() + std::ptrdiff_t(at), differences.end());
    worstMean = std::max(worstMean, mean);
    worstHigh = std::max(worstHigh, differences[at]);
    const double frameLargest = *std::max_element(differences.begin(), differences.end());
    if (frameLargest > largest) largestFrame = frames;
    largest = std::max(largest, frameLargest);
    meanSum += mean;
    ++frames;
  }
};

std::vector<double> Channelwise(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) throw std::runtime_error("a field changed size");
  std::vector<double> d(a.size());
  for (size_t i = 0; i < a.size(); ++i) d[i] = std::abs(double(a[i]) - double(b[i]));
  return d;
}

std::vector<double> VectorLengths(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) throw std::runtime_error("the physics field changed size");
  std::vector<double> d(a.size() / 2);
  for (size_t i = 0; i < d.size(); ++i)
    d[i] = std::hypot(double(a[2 * i]) - b[2 * i], double(a[2 * i + 1]) - b[2 * i + 1]);
  return d;
}

// Picture differences in 8-bit steps, the largest channel per pixel.
std::vector<double> PixelSteps(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  std::vector<double> d(a.size() / 4);
  for (size_t i = 0; i < d.size(); ++i) {
    int largest = 0;
    for (int c = 0; c < 4; ++c) largest = std::max(largest, std::abs(int(a[4 * i + c]) - int(b[4 * i + c])));
    d[i] = largest;
  }
  return d;
}

// Reference | now | difference x 8, opaque over black, one row per frame.
class Sheet {
 public:
  Sheet() : image_(kSize.width * 3, kSize.height * std::size(kSheetFrames)) {}

  void Add(int row, const std::vector<std::uint8_t>& reference, const std::vector<std::uint8_t>& now) {
    for (uint32_t y = 0; y < kSize.height; ++y)
      for (uint32_t x = 0; x < kSize.width; ++x) {
        const size_t i = (size_t(y) * kSize.width + x) * 4;
        const uint32_t to = uint32_t(row) * kSize.height + y;
        for (int c = 0; c < 3; ++c) {
          image_.Pixel(x, to)[c] = reference[i + c];
          image_.Pixel(x + kSize.width, to)[c] = now[i + c];
          image_.Pixel(x + 2 * kSize.width, to)[c] =
              std::uint8_t(std::min(255, 8 * std::abs(int(reference[i + c]) - int(now[i + c]))));
        }
        for (int column = 0; column < 3; ++column) image_.Pixel(x + column * kSize.width, to)[3] = 255;
      }
  }
  void Write(const std::string& path) const { host::WritePng(image_, path); }

 private:
  host::Image image_;
};

void Dump(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  if (!out) throw std::runtime_error("cannot write " + path);
  for (const Render& render : kRenders)
    RenderFrames(render, [&](int, const Frame& frame) {
      Put(out, frame.displacement);
      Put(out, frame.mask);
      Put(out, frame.reveal);
      Put(out, frame.picture);
    });
  if (!out) throw std::runtime_error("cannot write " + path);
}

void Compare(const std::string& path, const std::string& sheetPrefix) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::printf("%-7s %-12s %12s %12s %12s %12s %9s %13s\n", "render", "quantity", "worst mean", "worst 99.9%",
              "largest", "mean", "in frame", "texels > limit");
  for (const Render& render : kRenders) {
    // The limits of the field rule: no texel of the spring displacement above 1e-2, of
    // the mask and reveal fields above 8/255.
    Tally displacement(1e-2), mask(8.0 / 255.0), reveal(8.0 / 255.0), picture;
    Sheet sheet;
    RenderFrames(render, [&](int index, const Frame& now) {
      Frame reference;
      reference.displacement = Get<float>(in);
      reference.mask = Get<float>(in);
      reference.reveal = Get<float>(in);
      reference.picture = Get<std::uint8_t>(in);
      displacement.Add(VectorLengths(reference.displacement, now.displacement));
      mask.Add(Channelwise(reference.mask, now.mask));
      if (reference.reveal.size() != now.reveal.size())
        throw std::runtime_error("the reveal history is kept in one render and not the other");
      reveal.Add(Channelwise(reference.reveal, now.reveal));
      std::vector<double> steps = PixelSteps(reference.picture, now.picture);
      picture.share = std::max(picture.share, double(std::count_if(steps.begin(), steps.end(),
                                                                  [](double d) { return d > 1; })) /
                                                  double(steps.size()));
      picture.Add(std::move(steps));
      const int* row = std::find(std::begin(kSheetFrames), std::end(kSheetFrames), index);
      if (row != std::end(kSheetFrames))
        sheet.Add(int(row - std::begin(kSheetFrames)), reference.picture, now.picture);
    });
    auto line = [&](const char* quantity, const Tally& t, double unit) {
      if (t.frames == 0) return;
      std::printf("%-7s %-12s %12.3g %12.3g %12.3g %12.3g %9d", render.name, quantity, t.worstMean / unit,
                  t.worstHigh / unit, t.largest / unit, t.meanSum / t.frames / unit, t.largestFrame);
      if (t.limit > 0) std::printf(" %13ld", t.above);
      std::printf("\n");
    };
    line("ba", displacement, 1.0);
    line("mask x255", mask, 1.0 / 255.0);
    line("reveal x255", reveal, 1.0 / 255.0);
    line("picture", picture, 1.0);
    std::printf("%-7s picture: at most %.2f %% of the pixels more than one step apart in a frame\n",
                render.name, 100.0 * picture.share);
    if (!sheetPrefix.empty()) sheet.Write(sheetPrefix + "-" + render.name + ".png");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (argc < 3 || (command != "dump" && command != "compare") || (command == "dump" && argc != 3) ||
      argc > 4) {
    std::fprintf(stderr, "usage: field_check dump FILE | field_check compare FILE [SHEET]\n");
    return 2;
  }
  try {
    const auto context = host::GLContext::Create();
    context->MakeCurrent();
    glewExperimental = GL_TRUE;
    glewInit();
    glGetError();  // GLEW's own
    if (command == "dump") Dump(argv[2]);
    else Compare(argv[2], argc > 3 ? argv[3] : "");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "field_check: %s\n", failure.what());
    return 1;
  }
  return 0;
}
