#!/usr/bin/env python3
"""The checks scripts/test-distros runs inside a Debian root, with that root's python3.

  ffgl LIBRARY             load the FFGL plugin as a host does and ask for its info
  obs MODULE DATA          load the OBS module with every symbol bound, then through libobs
  compare FOLDER N W H SPEC...  the clients' frames against ffgl-render's and their input's

Each prints one line of what it found (compare: one per client) and exits 1 on a failure.
"""
import ctypes
import os
import sys

FF_GET_INFO = 0


class PluginInfo(ctypes.Structure):
    _fields_ = [("api_major", ctypes.c_uint32), ("api_minor", ctypes.c_uint32),
                ("unique_id", ctypes.c_char * 4), ("name", ctypes.c_char * 16),
                ("plugin_type", ctypes.c_uint32)]


def say(text):
    """A line of ours after whatever the C libraries have written to the same output."""
    ctypes.CDLL(None).fflush(None)
    print(text, flush=True)


def load(path):
    try:
        return ctypes.CDLL(path, mode=os.RTLD_NOW | os.RTLD_LOCAL)
    except OSError as error:
        say(f"cannot load: {error}")
        sys.exit(1)


def check_ffgl(path):
    library = load(path)
    plug_main = library.plugMain
    plug_main.restype = ctypes.c_void_p
    plug_main.argtypes = [ctypes.c_uint32, ctypes.c_void_p, ctypes.c_void_p]
    answer = plug_main(FF_GET_INFO, None, None)
    if answer in (None, 0xFFFFFFFF):
        say("FF_GET_INFO answered no record")
        sys.exit(1)
    info = PluginInfo.from_address(answer)
    name = info.name.decode("latin-1").rstrip("\0")
    kind = {0: "effect", 1: "source", 2: "mixer"}.get(info.plugin_type, str(info.plugin_type))
    say(f"\"{name}\" ({info.unique_id.decode('latin-1')}), FFGL {info.api_major}.{info.api_minor} {kind}")
    if info.api_major != 2 or info.plugin_type != 0 or not name.startswith("Tesk PaneDrop"):
        sys.exit(1)


MODULE_RESULTS = {0: "success", -1: "error", -2: "file not found", -3: "missing exports",
                  -4: "incompatible version", -5: "skipped"}


def check_obs(module, data):
    """libobs loads the module as OBS does (its log on standard output), then the module
    is loaded with every symbol bound, which libobs's own loading leaves to first use."""
    libobs = ctypes.CDLL("libobs.so.0", mode=os.RTLD_NOW)
    libobs.obs_startup.restype = ctypes.c_bool
    libobs.obs_startup.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_void_p]
    libobs.obs_open_module.argtypes = [ctypes.POINTER(ctypes.c_void_p), ctypes.c_char_p,
                                       ctypes.c_char_p]
    libobs.obs_init_module.restype = ctypes.c_bool
    libobs.obs_init_module.argtypes = [ctypes.c_void_p]
    libobs.obs_source_get_display_name.restype = ctypes.c_char_p
    libobs.obs_source_get_display_name.argtypes = [ctypes.c_char_p]
    # OBS 27 and later want the X display it runs on (hotkeys), as OBS itself gives it.
    if hasattr(libobs, "obs_set_nix_platform"):
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        display = x11.XOpenDisplay(None)
        if not display:
            say("no X display (run under xvfb-run)")
            sys.exit(1)
        libobs.obs_set_nix_platform_display.argtypes = [ctypes.c_void_p]
        libobs.obs_set_nix_platform(1)  # OBS_NIX_PLATFORM_X11_EGL
        libobs.obs_set_nix_platform_display(display)
    if not libobs.obs_startup(b"en-US", None, None):
        say("obs_startup failed")
        sys.exit(1)
    handle = ctypes.c_void_p()
    opened = libobs.obs_open_module(ctypes.byref(handle), module.encode(), data.encode())
    if opened != 0:
        say(f"libobs: obs_open_module: {MODULE_RESULTS.get(opened, opened)}")
        sys.exit(1)
    if not libobs.obs_init_module(handle):
        say("libobs: obs_init_module failed")
        sys.exit(1)
    names = [libobs.obs_source_get_display_name(source)
             for source in (b"tesk_panedrop_filter", b"tesk_panedrop_transition")]
    if None in names:
        say("libobs: the filter or the transition is not registered")
        sys.exit(1)
    libobs.obs_shutdown()
    load(module)
    say("libobs registers the filter \"%s\" and the transition \"%s\"; every symbol binds"
        % tuple(name.decode() for name in names))


def compare(folder, frames, width, height, specs):
    """Each spec is LABEL:FRAMES:INPUT:EXPECTED, names of raw RGBA files in FOLDER (without
    .raw) of `frames` frames each: a client's frames, the pictures it gave the filter, and
    ffgl-render's frames of those pictures. A client passes when its frames equal
    ffgl-render's, the effect changes a visible part of the picture, and the region it
    changes moves in at least half of the frames. Equal: at most 2% of the pixels of any
    frame differ by more than `tolerance`. The root's Mesa shades a few pane pixels a few
    steps off the machine's (Debian 11's Mesa 20.3: up to 0.7% of a frame); an effect on
    another clock differs in nearly all of them."""
    import numpy

    tolerance = 2     # 8-bit steps: rounding in two conversions of straight alpha
    visible = 8       # a pixel the effect changed by more than this, in any channel
    most_beyond = 0.02

    def frames_of(name):
        path = os.path.join(folder, name + ".raw")
        data = numpy.fromfile(path, dtype=numpy.uint8) if os.path.exists(path) else numpy.zeros(0, numpy.uint8)
        count = data.size // (width * height * 4)
        data = data[:count * width * height * 4].reshape(count, height, width, 4).astype(numpy.int32)
        # Premultiplied, so that the colour of a transparent pixel does not count.
        return numpy.concatenate([data[..., :3] * data[..., 3:] // 255, data[..., 3:]], axis=-1)

    failed = False
    for spec in specs:
        label, *names = spec.split(":")
        actual, pictures, expected = map(frames_of, names)
        counts = [len(actual), len(pictures), len(expected)]
        if counts != [frames] * 3:
            say(f"{label}: FAIL: of {frames} frames it made {counts[0]}, its pictures "
                f"{counts[1]}, ffgl-render {counts[2]}")
            failed = True
            continue
        # Where the effect changed the picture, and in how many frames that region moved.
        effect = numpy.abs(actual - pictures).max(axis=-1) > visible
        changed = effect.mean()
        moves = sum(int(numpy.mean(effect[i] != effect[i - 1]) > 0.01) for i in range(1, frames))
        difference = numpy.abs(actual - expected).max(axis=-1)
        beyond = difference > tolerance
        worst = float(beyond.mean(axis=(1, 2)).max())
        ok = worst <= most_beyond and changed > 0.01 and moves >= (frames - 1) // 2
        failed |= not ok
        say(f"{label}: {'ok' if ok else 'FAIL'}: largest difference to ffgl-render "
            f"{int(difference.max())}, {int(beyond.sum())} pixels beyond {tolerance} (at most "
            f"{worst:.3%} of a frame); the effect changes {changed:.1%} of the pixels, moves in "
            f"{moves} of {frames - 1} frames")
    sys.exit(1 if failed else 0)


def main():
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "ffgl":
        check_ffgl(*arguments)
    elif command == "obs":
        check_obs(*arguments)
    elif command == "compare":
        compare(arguments[0], *map(int, arguments[1:4]), arguments[4:])
    else:
        sys.exit(f"distro-checks: unknown command {command}")


if __name__ == "__main__":
    main()
