#!/usr/bin/env bash
# Builds the decoders' libFuzzer targets (clang, ASan+UBSan) and runs each for the given
# number of seconds (default 60) over its corpus.
#   tools/fuzz.sh [seconds] [target...]      targets: bmp icon pcx jpeg png gif place_jpeg place_png place_gif play_gif gif_encode (default all)
# A place_<format> target places pictures in a box, play_gif plays animations; they share the
# format's seeds and dictionary.
# The corpus grows in build/fuzz/corpus/<target>, seeded from build/fuzz/seeds/<target>;
# findings (crash-*, leak-*, timeout-*, oom-*) land in build/fuzz/findings/<target>/.
# Earlier findings in tests/fuzz/regressions/<target> run first, as part of the corpus.
set -uo pipefail
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bmp icon pcx jpeg png gif place_jpeg place_png place_gif play_gif gif_encode)

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZANVO_BUILD:-$root/build}/fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DZANVO_FUZZ=ON >/dev/null || exit 1
cmake --build "$build" --target fuzz_seeds $(printf 'fuzz_%s ' "${targets[@]}") || exit 1

status=0
for t in "${targets[@]}"; do
  format=${t#place_}
  format=${format#play_}
  corpus=$build/corpus/$t
  findings=$build/findings/$t
  mkdir -p "$corpus" "$findings"
  dict=()
  [ -f "$root/tests/fuzz/$format.dict" ] && dict=(-dict="$root/tests/fuzz/$format.dict")
  regressions=()
  [ -d "$root/tests/fuzz/regressions/$format" ] && regressions=("$root/tests/fuzz/regressions/$format")
  echo "== fuzz_$t for ${seconds}s"
  # A decoder that needs a minute for one input, or over half a gigabyte in one allocation,
  # is a finding too. A picture at the budget (64 Mi pixels, 256 MiB) legitimately takes
  # seconds under the sanitizers.
  nice -n 10 "$build/tests/fuzz/fuzz_$t" "${dict[@]}" -max_total_time="$seconds" \
    -timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=600 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "$build/seeds/$format" "${regressions[@]}" 2>&1 |
    grep -vE '^#[0-9]+\s+(NEW|REDUCE|pulse)'
  rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] || { echo "fuzz_$t: finding in $findings (exit $rc)"; status=1; }
done
exit $status
