#!/usr/bin/env bash
# Makes the MP3 fixtures of the sound tests: sine tones generated here, encoded once with
# Debian's lame (package "lame"). The encoded files are kept in the repository, so the
# tests need neither lame nor this script; run it again only to change the fixtures.
#   tone1000-22k-mono.mp3    1000 Hz, half of full scale, 1.0 s, 22.05 kHz mono, 64 kbit/s
#   tone500-44k-stereo.mp3    500 Hz, half of full scale, 0.5 s, 44.1 kHz stereo, 128 kbit/s
# No LAME/Xing tag is written (-t): a movie's MP3 data holds plain frames.
set -euo pipefail
cd "$(dirname "$0")"
tone() {  # rate channels hz seconds -> raw 16-bit little-endian samples on stdout
  python3 - "$@" <<'PY'
import math, struct, sys
rate, ch, hz, secs = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
out = bytearray()
for i in range(int(rate * secs)):
    v = int(round(16384 * math.sin(2 * math.pi * hz * i / rate)))
    out += struct.pack('<h', v) * ch
sys.stdout.buffer.write(bytes(out))
PY
}
raw=$(mktemp)
trap 'rm -f "$raw"' EXIT
tone 22050 1 1000 1.0 >"$raw"
lame --quiet -t -r -s 22.05 --bitwidth 16 --signed --little-endian -m m --cbr -b 64 "$raw" tone1000-22k-mono.mp3
tone 44100 2 500 0.5 >"$raw"
lame --quiet -t -r -s 44.1 --bitwidth 16 --signed --little-endian -m s --cbr -b 128 "$raw" tone500-44k-stereo.mp3
ls -l tone*.mp3
