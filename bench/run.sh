#!/usr/bin/env bash
# Builds the benchmarks (the "bench" preset of CMakePresets.json: -DKARVELION_BENCH=ON), runs them
# all and prints the figures as one table. The programs that need a display start a private Xvfb
# of their own. Installs nothing.
#
#   bash bench/run.sh                     # build folder build-bench/
#   BUILD_DIR=/tmp/b bash bench/run.sh    # another build folder
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build-bench}

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
command -v Xvfb >/dev/null 2>&1 || missing+=(xvfb)
installed libbenchmark-dev || missing+=(libbenchmark-dev)
installed libx11-dev || missing+=(libx11-dev)
installed libxext-dev || missing+=(libxext-dev)
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench/run.sh: missing Debian packages: ${missing[*]}" >&2
  echo "  xvfb: the private X server the window benchmarks run on" >&2
  echo "  libbenchmark-dev: Google Benchmark; libx11-dev, libxext-dev: reading the screen's pixels" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

load() { cut -d' ' -f1-3 /proc/loadavg; }
cpu=$(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
echo "Machine: $(nproc) processors, $cpu; load average $(load)"
if awk -v n="$(nproc)" '{ exit !($1 > n / 2) }' /proc/loadavg; then
  echo "Warning: the machine is busy (load above half its processors); the figures may be off." >&2
fi

(cd "$ROOT" && cmake --preset bench -B "$BUILD" >/dev/null)
cmake --build "$BUILD" -j "$(nproc)" --target pace_bench tick_bench startup_bench minimal_viewer \
  karvelion >/dev/null

results="$BUILD/bench/results.txt"
: >"$results"
for program in pace_bench tick_bench startup_bench; do
  echo
  echo "== $program"
  "$BUILD/bench/$program" 2>&1 | tee -a "$results"
done

echo
echo "Load average after the run: $(load)"
echo
echo "| Figure | Value | Target | |"
echo "|---|---|---|---|"
sed -n 's/^figure: \(.*\)$/| \1 |/p' "$results"
