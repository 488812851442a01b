#!/usr/bin/env bash
# 保存为动图 of a 100-frame 250 x 250 animation with two captions, against ImageMagick
# doing the same job in the same run (-coalesce, -annotate of the same texts, -layers
# optimize). Not a test: it prints times, sizes and the ratios.
#   bench/animated_save_bench.sh [windows-tree]   (default build/win32, built with its
#   animated_save_bench target; needs a display and ImageMagick's convert)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:-$root/build/win32}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
windows_path="Z:${work//\//\\}"

zanvo=$("$root/tools/wine-run.sh" --prefix "$tree/wineprefix" "$tree/bench/animated_save_bench.exe" "$windows_path" |
  grep '^zanvo ' | tr -d '\r')
echo "$zanvo"

# A font file of the machine's own: ImageMagick's default names a font that may be missing.
font=$(fc-match -f '%{file}' sans 2>/dev/null || true)
font_args=()
[ -n "$font" ] && font_args=(-font "$font")

start=$(date +%s%N)
convert "$work/source.gif" -coalesce "${font_args[@]}" -fill white -stroke black -strokewidth 1 -pointsize 21 \
  -annotate +30+55 "Zanvo caption one" -annotate +30+225 "and caption two" -layers optimize "$work/im.gif"
end=$(date +%s%N)
im_ms=$(((end - start) / 1000000))
im_bytes=$(stat -c %s "$work/im.gif")
echo "imagemagick ms=$im_ms bytes=$im_bytes"

z_ms=$(sed -n 's/.*ms=\([0-9]*\).*/\1/p' <<<"$zanvo")
z_bytes=$(sed -n 's/.*bytes=\([0-9]*\).*/\1/p' <<<"$zanvo")
z_peak=$(sed -n 's/.*peak=\([0-9-]*\).*/\1/p' <<<"$zanvo")
awk -v zm="$z_ms" -v im="$im_ms" -v zb="$z_bytes" -v ib="$im_bytes" -v zp="$z_peak" 'BEGIN {
  printf "time ratio %.2f (goal <= 0.3), size ratio %.2f (goal <= 1.0), peak %.1f frames of 250x250x4 (goal <= 4 plus the output)\n",
    zm / im, zb / ib, zp / 250000.0 }'
