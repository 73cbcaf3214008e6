#!/usr/bin/env python3
"""Write time and size of the PNG output at each zlib level: one
`prismdrifter render INPUT -o out.png --compression zip:N` per level and
repetition, the levels interleaved so that all see the same machine load,
split as split_timing.py splits it. Prints the median write time and the
size per level, and both relative to level 6 (zlib's usual default).

  bench/timing/png_levels.py PRISMDRIFTER INPUT.png [REPS] [-- EXTRA RENDER ARGS]
"""
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from split_timing import one_run, parse_args  # noqa: E402


def main():
    command, source, reps, extra = parse_args(sys.argv)
    levels = range(0, 10)
    writes = {level: [] for level in levels}
    sizes = {}
    print("load average before:", open("/proc/loadavg").read().split()[:3])
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(reps):
            for level in levels:
                run = one_run(command, source, ["--compression", f"zip:{level}", *extra], folder)
                writes[level].append(run["write"])
                sizes[level] = run["size"]
    base_time = statistics.median(writes[6])
    print("| zlib level | write (median of %d) | vs level 6 | PNG size | vs level 6 |" % reps)
    print("|---|---|---|---|---|")
    for level in levels:
        median = statistics.median(writes[level])
        print(f"| {level} | {median:.2f} s | {median / base_time:.2f} | "
              f"{sizes[level] / 1e6:.2f} MB | {(sizes[level] / sizes[6] - 1) * 100:+.1f} % |")
    print("load average after:", open("/proc/loadavg").read().split()[:3])


if __name__ == "__main__":
    main()
