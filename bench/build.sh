# Sourced by the measurement scripts: root, the build directory (the first
# argument, default build-bench) built with the benchmarks, and a scratch
# directory, removed at the end, as the current directory.
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEVIVAD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
