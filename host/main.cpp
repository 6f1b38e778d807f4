// ffgl-render: loads an FFGL plugin library by path and renders through it in a
// headless OpenGL context. Every failure is one line on stderr and a non-zero exit.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>

#include "Commands.h"

// The option calls tie command-line words to locals of this function, which parse() then writes,
// so these variables must live until parsing is over. The exit code tells failures apart: 2 for a
// command line that cannot be parsed, 1 for a command that threw. "--fps abc" ends with 2, while
// "--fps 0" parses and ends with 1, because Render rejects it.
int main(int argc, char** argv) {
  CLI::App app("Loads an FFGL 2 plugin library and renders through it without a display.",
               "ffgl-render");
  // Exactly one subcommand has to be given. The dispatch below rests on this: when it was not
  // info, it was render.
  app.require_subcommand(1);

  std::string infoLibrary;
  CLI::App* info = app.add_subcommand("info", "Print the plugin's identity, capabilities and parameters");
  info->add_option("LIB", infoLibrary, "Plugin library (.so)")->required();

  host::RenderOptions options;
  std::string frames;
  CLI::App* render = app.add_subcommand("render", "Render frames through the plugin");
  render->add_option("LIB", options.library, "Plugin library (.so)")->required();
  render->add_option("--input", options.input,
                     "PNG file, folder of PNGs, video file, pattern:scene or pattern:figure")
      ->capture_default_str();
  render->add_option("--size", options.size, "Output size WxH (default: the input's size; 640x360 for patterns)");
  render->add_option("--frames", options.frames, "Frames to render (default: the input's length)");
  render->add_option("--fps", options.fps, "Frame rate of host time and bar phase")->capture_default_str();
  // Without allow_extra_args(false) a repeatable option goes on taking the words after it, so
  // "--set A=1 plugin.so" would swallow the library path. With it, each --set takes one value.
  render->add_option("--set", options.settings,
                     "Parameter value NAME=VALUE (option parameters take a label), or a ramp NAME=A..B from the "
                     "first frame to the last; repeatable")
      ->allow_extra_args(false);
  // No delimiter is set here, so "X=0:0,2:1" arrives as one string with its comma intact.
  render->add_option("--key", options.keys,
                     "Keyframes NAME=T:V[,T:V...] at host times T (seconds): linear between keys, options switch "
                     "at their key; repeatable")
      ->allow_extra_args(false);
  render->add_option("--bpm", options.bpm, "Tempo of the host's beat information; the bar phase follows it")
      ->capture_default_str();
  render->add_option("--out", options.out, "PNG file (last frame), video file (.mp4 .mov .webm .mkv .gif) or folder of PNG frames");
  render->add_flag("--check-state", options.checkState, "Check the GL context contract after every plugin call");
  render->add_flag("--bench", options.bench, "Time frames against a plain texture copy");
  render->add_flag("--recreate-on-resize", options.recreateOnResize, "Recreate the instance on a size change instead of FF_RESIZE");
  render->add_option("--hardware-pad", options.hardwarePad, "Allocate the input texture N texels larger than the picture");
  render->add_flag("--mipmapped-input", options.mipmappedInput,
                   "Hand the input with mipmaps and mipmapped filtering, every level above the base opaque green");

  try {
    // CallForHelp derives from ParseError, so its handler has to come first; otherwise asking for
    // help would be reported as an error with exit code 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "ffgl-render: %s\n", error.what());
    return 2;
  }
  try {
    // A subcommand converts to true once parsing has met it.
    if (*info) host::PrintInfo(infoLibrary);
    else host::Render(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ffgl-render: %s\n", error.what());
    return 1;
  }
  return 0;
}
