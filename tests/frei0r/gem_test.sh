#!/usr/bin/env bash
# The filter in Pd with Gem, a GLX program that has its own context current when it calls
# the filter: a patch shows a 128x72 picture through [pix_frei0r tesk_panedrop] in Gem's
# window (a texture on a rectangle that fills it, sampled nearest, so a window pixel is a
# frame pixel) and then draws a green square of its own; [pix_write] reads the window
# back. The picture must be ffgl-render's frame of the same input at time 0 (Gem's first
# frame), colour for colour: Gem draws without blending, so the window shows the straight
# colours and no alpha, and the frame is compared so, within 2 steps (straight colours of
# nearly transparent pixels carry a premultiplied step enlarged). The square must lie where
# Gem puts it (18x18 pixels at 91,9: Gem's view spans 8 units over the window's 72 rows)
# and be pure green: a GL state of Gem's changed by the filter would show in either.
# Usage: gem_test.sh FFGL_RENDER PLUGIN FILTER FRAME_DIFFERENCE PATCH OUTPUT_FOLDER
set -euo pipefail
render=$1 plugin=$2 filter=$3 difference=$4 patch=$5 out=$6
rm -rf "$out"
mkdir -p "$out/plugins"
cp "$filter" "$out/plugins/tesk_panedrop.so"
cp "$patch" "$out/patch.pd"
cd "$out"
"$render" render "$plugin" --input pattern:scene --size 128x72 --frames 1 --set Mix=0 \
  --out input.png
"$render" render "$plugin" --input input.png --frames 1 --check-state --out expected.png

timeout 60 xvfb-run -a -s "-screen 0 320x240x24" \
  pd -nogui -nosound -nomidi -stderr -path plugins -open patch.pd >pd.log 2>&1 || true
if [[ ! -f window00000.tif ]]; then
  echo "gem_test: Gem wrote no picture of its window; its log:" >&2
  cat pd.log >&2
  exit 1
fi
if grep "tesk_panedrop:" pd.log >&2; then
  echo "gem_test: the filter said the above in Gem" >&2
  exit 1
fi

square="rectangle 91,9 108,26"
convert window00000.tif -alpha off window.png
convert window.png -fill black -draw "$square" window-without-square.png
convert expected.png -alpha off -fill black -draw "$square" expected-without-square.png
"$difference" window-without-square.png expected-without-square.png 2
# Pixels of pure green in the area W x H + X + Y of the window.
green() {
  convert window.png -crop "$1" +repage -fill black +opaque "#00FF00" -fill white \
    -opaque "#00FF00" -format "%[fx:round(w*h*mean)]" info:
}
inside=$(green 18x18+91+9) around=$(green 20x20+90+8)
echo "Gem's square: $inside of its 324 pixels green, $((around - inside)) green pixels around it"
[[ $inside -eq 324 && $around -eq 324 ]]
