#!/usr/bin/env bash
# fctool's start-up time against a C++ hello world built with the same flags
# (bench/tools/StartupHello.cpp): the median of RUNS runs of each, taken in
# turn after a few unmeasured ones, each run timed from its spawn to its
# exit with the output going to /dev/null. Prints the libraries each one
# needs (readelf's NEEDED entries) and the number the loader maps (ldd), the
# two medians and their ratio.
#
# usage: bench/tools/startup.sh [BUILD_DIR] [RUNS]    (default build/default, 50)
set -euo pipefail
build=${1:-build/default}
runs=${2:-50}
fctool=$build/bin/fctool
hello=$build/bin/startup_hello
for p in "$fctool" "$hello"; do
  [ -x "$p" ] || { echo "startup: $p is not built (cmake --build $build --target fctool startup_hello)" >&2; exit 2; }
done
for p in "$fctool" "$hello"; do
  needed=$(readelf -d "$p" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
  echo "$(basename "$p"): needs $needed($(ldd "$p" | wc -l) objects mapped)"
done
python3 - "$fctool" "$hello" "$runs" <<'PY'
import os, statistics, sys, time
fctool, hello, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
null = os.open(os.devnull, os.O_WRONLY)

def once(argv):
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
    _, status = os.waitpid(pid, 0)
    took = time.perf_counter_ns() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("startup: %s failed" % " ".join(argv))
    return took / 1e6

commands = {"fctool --version": [fctool, "--version"], "hello world": [hello]}
for argv in commands.values():
    for _ in range(5):
        once(argv)
times = {name: [] for name in commands}
for _ in range(runs):
    for name, argv in commands.items():
        times[name].append(once(argv))
medians = {name: statistics.median(t) for name, t in times.items()}
for name, t in times.items():
    print("%-17s median %.2f ms (min %.2f, max %.2f, %d runs)" % (name, medians[name], min(t), max(t), runs))
ratio = medians["fctool --version"] / medians["hello world"]
print("ratio %.2f (at most 1.5 wanted)" % ratio)
PY
