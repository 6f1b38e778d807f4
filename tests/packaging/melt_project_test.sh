#!/usr/bin/env bash
# melt renders panedrop-project.mlt (a project as Kdenlive saves it, with the values both
# editors' panels store) through the frei0r filter, and its frame at 0.5 s must match the
# frame ffgl-render draws through the FFGL plugin with the same settings in the effect's
# own units, within one 8-bit step. A value mapped wrongly, or a filter melt did not load (melt
# then leaves the picture as it was), shows as a larger difference.
# Usage: melt_project_test.sh FFGL_RENDER PLUGIN FREI0R_DIR FRAME_DIFFERENCE OUTPUT_DIR
# (FFGL_PLUGIN and FREI0R_FILTER, where set, name the plugin and the filter instead:
# scripts/test-shipped)
set -euo pipefail
ffgl_render=$1 plugin=${FFGL_PLUGIN:-$2} frei0r_dir=$3 frame_difference=$4 out=$5
if [[ -n ${FREI0R_FILTER:-} ]]; then frei0r_dir=$(dirname "$FREI0R_FILTER"); fi
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$out"
mkdir -p "$out"
cp "$here/panedrop-project.mlt" "$out/"
ffmpeg -v error -f lavfi -i testsrc2=size=320x180:rate=1 -frames:v 1 "$out/input.png"

# One thread and no dropped frames, so every frame is drawn in order as ffgl-render does;
# -silent, as without it melt reads the keyboard and may stop before the last frame, and
# terminate_on_pause so that it ends at the last one. On a busy machine melt 7.12 now and
# then still ends before its consumer has started (no frame, exit 0), with or without our
# filter: such a run is run again.
for attempt in 1 2 3; do
  rm -f "$out"/melt*.png
  FREI0R_PATH=$frei0r_dir timeout 60 melt -quiet -silent "$out/panedrop-project.mlt" \
    -consumer "avformat:$out/melt%02d.png" vcodec=png pix_fmt=rgba real_time=0 terminate_on_pause=1 \
    </dev/null || true
  if [[ -f $out/melt07.png ]]; then break; fi
  echo "melt run $attempt wrote no last frame"
done
"$ffgl_render" render "$plugin" --input "$out/input.png" --frames 7 --fps 12 --set Mode=Shatter \
  --set Count=12 --set Rate=1 --set Gravity=2 --key Mix=0:0,1:1 --check-state --out "$out/ffgl.png"

# melt numbers its frames from 1: melt07.png is frame 6, host time 0.5 s.
"$frame_difference" "$out/melt07.png" "$out/ffgl.png" 1
