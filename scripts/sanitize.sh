#!/usr/bin/env bash
# Builds the tests with sanitizers, each kind into a build folder of its own, and runs them: the
# threaded programs (messaging, agent, core, persistence) under ThreadSanitizer, every program
# under AddressSanitizer with UndefinedBehaviorSanitizer. Any finding fails the run; the logs of
# failed programs are printed and kept in <build folder>/sanitize-logs.
#
#   scripts/sanitize.sh [thread] [address]     both kinds when none is named
#
# HARLUNE_SANITIZE_JOBS: build and test parallelism (default: the number of CPUs).
# HARLUNE_SANITIZE_BUILD: prefix of the build folders (default: build-sanitize-, giving
# build-sanitize-thread and build-sanitize-address).
# The console's first-start test (a script driving the real programs under a virtual display) is
# not run here.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${HARLUNE_SANITIZE_JOBS:-$(nproc)}
PREFIX=${HARLUNE_SANITIZE_BUILD:-build-sanitize-}
SUPPRESSIONS=$PWD/scripts/sanitizers
THREADED=(test_messaging test_agent test_core test_persistence)
# Tests that must not run beside each other (they share the agent's fixed port): one job each.
SERIAL_FILTERS=("test_agent:AgentProgram.*")
# The embedded engine (not built with the sanitizers) is left unwatched by ThreadSanitizer (see
# sanitizers/tsan.supp); the sanitizer stops a program when such a library is unloaded, which the
# engine is at exit, so the threaded programs that open databases get it preloaded: it stays mapped.
THREADED_DATABASE=(test_core test_persistence)
ENGINE_LIBRARIES=$(find /usr/lib -path '*firebird*' \( -name libEngine12.so -o -name libfbclient.so.2 \) \
  2>/dev/null | sort | paste -s -d ' ')

export QT_QPA_PLATFORM=offscreen
# The embedded engine's locks of this run in a folder of its own, as in scripts/run-tests.sh.
if [[ -z ${FIREBIRD_LOCK:-} ]]; then
  FIREBIRD_LOCK=$(mktemp -d "${TMPDIR:-/tmp}/harlune-fblock-XXXXXX")
  export FIREBIRD_LOCK
  trap 'rm -rf "$FIREBIRD_LOCK"' EXIT
fi
export TSAN_OPTIONS="suppressions=$SUPPRESSIONS/tsan.supp second_deadlock_stack=1 history_size=4"
export ASAN_OPTIONS="detect_leaks=1 strict_init_order=1 check_initialization_order=1"
# The leak checker crashes walking the thread-local storage of the libraries the Firebird client
# opens at run time, so thread-local storage is not taken as roots: that can add leak reports,
# never hide one.
export LSAN_OPTIONS="suppressions=$SUPPRESSIONS/lsan.supp print_suppressions=0 use_tls=0"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 suppressions=$SUPPRESSIONS/ubsan.supp"

build() {  # folder, sanitizers, targets...
  local folder=$1 sanitizers=$2
  shift 2
  local launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHARLUNE_WERROR=ON \
    -DHARLUNE_SANITIZE="$sanitizers" "${launcher[@]}" >/dev/null
  cmake --build "$folder" -j "$JOBS" --target "$@"
}

# One test job: one shard of a program under a gtest filter; its output goes to a log file, and a
# failed job's log is listed in the folder's "failed" file.
run_job() {  # log file, program path, filter, shard index, shard count, preloaded libraries...
  local log=$1 program=$2 filter=$3 shard=$4 shards=$5
  shift 5
  cd "$(dirname "$program")"
  if LD_PRELOAD="$*" GTEST_FILTER="$filter" GTEST_SHARD_INDEX=$shard GTEST_TOTAL_SHARDS=$shards \
    "$program" >"$log" 2>&1; then
    return 0
  fi
  echo "FAILED: $(basename "$program") filter $filter shard $shard/$shards (log $log)"
  echo "$log" >>"$(dirname "$log")/failed"
  return 1
}
export -f run_job

# Every job of the programs, one line each with no trailing blank (xargs -L joins such lines): the serial filters as single jobs, the rest of each
# program in $JOBS shards.
jobs_of() {  # folder, kind, program names...
  local folder=$1 kind=$2
  shift 2
  local name program serial excluded preload
  for name in "$@"; do
    program=$(find "$folder/tests" -maxdepth 2 -type f -executable -name "$name" | head -n 1)
    [[ -n $program ]] || { echo "missing test program $name in $folder" >&2; return 1; }
    preload=""
    if [[ $kind == thread && " ${THREADED_DATABASE[*]} " == *" $name "* ]]; then preload=" $ENGINE_LIBRARIES"; fi
    excluded=""
    for serial in "${SERIAL_FILTERS[@]}"; do
      if [[ ${serial%%:*} == "$name" ]]; then
        echo "$folder/sanitize-logs/$name-serial.log $program ${serial#*:} 0 1$preload"
        excluded="$excluded${excluded:+:}${serial#*:}"
      fi
    done
    for ((shard = 0; shard < JOBS; ++shard)); do
      echo "$folder/sanitize-logs/$name-$shard.log $program *${excluded:+-$excluded} $shard $JOBS$preload"
    done
  done
}

run_programs() {  # folder, kind, program names...
  local folder kind=$2
  folder=$(realpath "$1")
  shift 2
  rm -rf "$folder/sanitize-logs" && mkdir -p "$folder/sanitize-logs"
  local started=$SECONDS
  jobs_of "$folder" "$kind" "$@" | xargs -P "$JOBS" -L 1 bash -c 'run_job "$@"' _ || true
  echo "$kind sanitizer: $# test programs in $((SECONDS - started)) s"
  [[ -f $folder/sanitize-logs/failed ]] || return 0
  local log
  while read -r log; do
    echo "==== $log"
    grep -E -A40 "WARNING: ThreadSanitizer|ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error|\[  FAILED  \]|ThreadSanitizer: " \
      "$log" | head -n 200
  done <"$folder/sanitize-logs/failed"
  return 1
}

kinds=("$@")
((${#kinds[@]} > 0)) || kinds=(thread address)
result=0
for kind in "${kinds[@]}"; do
  case $kind in
    thread)
      build "${PREFIX}thread" thread "${THREADED[@]}"
      run_programs "${PREFIX}thread" thread "${THREADED[@]}" || result=1
      ;;
    address)
      build "${PREFIX}address" address,undefined all
      mapfile -t programs < <(find "${PREFIX}address/tests" -maxdepth 2 -type f -executable -name 'test_*' -printf '%f\n' | sort)
      run_programs "${PREFIX}address" address "${programs[@]}" || result=1
      ;;
    *)
      echo "unknown sanitizer kind \"$kind\" (thread or address)" >&2
      exit 2
      ;;
  esac
done
exit $result
