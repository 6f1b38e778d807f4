#!/usr/bin/env bash
# The Linux plugin in a GLX context: the smoke host renders eight frames of Shatter on a
# virtual X server (Mesa's GLX), ffgl-render the same frames through EGL; the two last
# frames must match within one 8-bit step.
# Usage: glx_smoke_test.sh FFGL_SMOKE FFGL_RENDER PLUGIN FRAME_DIFFERENCE OUTPUT_FOLDER
# (FFGL_PLUGIN, where set, names the plugin instead: scripts/test-shipped)
set -euo pipefail
smoke=$1 render=$2 plugin=${FFGL_PLUGIN:-$3} difference=$4 out=$5
rm -rf "$out"
mkdir -p "$out"
xvfb-run -a -s "-screen 0 640x480x24" "$smoke" "$plugin" "$out"
"$render" render "$plugin" --input "$out/input.png" --frames 8 --fps 4 --set Mode=Shatter \
  --check-state --out "$out/egl-shatter.png"
"$difference" "$out/shatter.png" "$out/egl-shatter.png" 1
