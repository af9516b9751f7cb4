#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang, ASan and UBSan in build-fuzz and runs each
# for a chosen time, several at once, each on one core at low priority. New inputs collect in
# build-fuzz/tests/fuzz/corpus/<target>; a crash leaves its input in
# build-fuzz/tests/fuzz/artefacts/<target>/ (add it to tests/fuzz/corpus/<target> once fixed, so the
# test run keeps trying it). Prints executions per second and coverage (cov/ft) per target.
# Usage: tools/fuzz.sh [-t seconds] [-j parallel] [target...]   (targets: http_request records
#        announcement ip_range; default all, 60 s, 4 at once)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60
parallel=4
while getopts "t:j:" option; do
  case $option in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) sed -n '2,9p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(http_request records announcement ip_range)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-15 -DKESTRINE_FUZZ=ON >/dev/null
nice cmake --build build-fuzz --target fuzz_targets

# Names the frames of a crash; the runtime does not take an unversioned link to another LLVM's.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && command -v llvm-symbolizer >/dev/null; then
  ASAN_SYMBOLIZER_PATH=$(readlink -f "$(command -v llvm-symbolizer)")
  export ASAN_SYMBOLIZER_PATH
fi

dir=build-fuzz/tests/fuzz
logs=$dir/logs
mkdir -p "$logs"
run() { # <target>
  mkdir -p "$dir/corpus/$1" "$dir/artefacts/$1"
  UBSAN_OPTIONS=print_stacktrace=1 nice -n 10 "$dir/fuzz_$1" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$dir/artefacts/$1/" \
    "$dir/corpus/$1" "tests/fuzz/corpus/$1" >"$logs/$1.log" 2>&1
}
pids=()
status=0
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run "$target" &
  pids+=("$!")
done
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || { echo "fuzz_${targets[$i]}: FAILED, see $logs/${targets[$i]}.log" >&2; status=1; }
done

printf '%-14s %9s %12s %8s %8s %8s %s\n' target seconds runs exec/s cov ft crashes
for target in "${targets[@]}"; do
  log=$logs/$target.log
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  runs=$(sed -n 's/^stat::number_of_executed_units: //p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: //p' "$log")
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  crashes=$(find "$dir/artefacts/$target" -type f | wc -l)
  printf '%-14s %9s %12s %8s %8s %8s %s\n' "$target" "$seconds" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$crashes"
done
exit $status
