#!/bin/sh
# d88info names every image that the benchmarks and the fuzz seeds are built from a D88
# image, damaged, truncated and hostile ones alike, and only random bytes and an empty file
# not: each file's format line against the list below.
#
#   generated_images_format.sh D88INFO MAKE_HOSTILE_IMAGES MAKE_BENCH_IMAGES MAKE_SEED_CORPUS
set -eu
d88info="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/tasvek-formats.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/hostile" "$work/bench"
"$2" "$work/hostile"
"$3" "$work/bench"
"$4" "$work/seeds"

failed=0
count=0
# The reader's seeds end in a script of calls and the put seeds begin with two bytes of
# their own, so they are no images; the other two seed folders hold the same images bare.
for image in "$work"/hostile/*.d88 "$work"/bench/*.d88 "$work"/seeds/info/* "$work"/seeds/command/*; do
  case "$(basename "$image")" in
    random.d88) want="format: not a D88 image (its first bytes are no disk header)" ;;
    empty) want="format: not a D88 image (empty file)" ;;
    *) want="format: D88" ;;
  esac
  got="$("$d88info" "$image" | sed -n 2p)"
  count=$((count + 1))
  if [ "$got" != "$want" ]; then
    echo "$image: \"$got\", not \"$want\""
    failed=1
  fi
done
echo "$count images checked"
exit "$failed"
