#!/usr/bin/env python3
"""Two benchmark binaries (say the start of a change and its end) timed in
one run, alternated round by round so that a machine busy with other work
slows both alike, pinned to one processor.

Prints, for each benchmark both binaries ran, the median wall time of each
(over every repetition of every round), the second over the first, and,
for the rows of the users' settings table (Users/<setting>/<depth>/...),
each binary's ratio to the General row at the same depth.

Usage: bench/before_after.py BEFORE_BIN AFTER_BIN [--filter REGEX]
         [--rounds N] [--repetitions N] [--min-time S] [--cpu N]
"""
import argparse
import json
import re
import os
import statistics
import subprocess
import sys
import tempfile


def run(binary, args, out):
    command = [binary, f"--benchmark_filter={args.filter}",
               f"--benchmark_repetitions={args.repetitions}",
               f"--benchmark_min_time={args.min_time}", f"--benchmark_out={out}",
               "--benchmark_out_format=json"]
    if args.cpu is not None:
        command = ["taskset", "-c", str(args.cpu)] + command
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"before_after: {' '.join(command)} exited {result.returncode}: "
                 f"{result.stderr.strip()[-400:]}")
    with open(out) as f:
        report = json.load(f)
    times = {}
    for bench in report["benchmarks"]:
        if bench.get("run_type") != "iteration" or bench.get("error_occurred"):
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[bench["time_unit"]]
        times.setdefault(bench["run_name"], []).append(bench["real_time"] * scale)
    return times


def general_of(name):
    match = re.match(r"Users/([^/]+)/(.*)", name)
    return f"Users/General/{match.group(2)}" if match else None


def unshifted_of(name):
    """The same users' row without its Hue Shift (the rows are named so)."""
    match = re.match(r"Users/([^/]+)Hue/(.*)", name)
    return f"Users/{match.group(1)}/{match.group(2)}" if match else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--filter", default="^Users/")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--repetitions", type=int, default=1)
    parser.add_argument("--min-time", default="0.3")
    parser.add_argument("--cpu", type=int)
    args = parser.parse_args()

    samples = ({}, {})
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "run.json")
        for round_index in range(args.rounds):
            # ABBA order: neither binary always runs first.
            order = (0, 1) if round_index % 2 == 0 else (1, 0)
            for which in order:
                for name, values in run((args.before, args.after)[which], args, out).items():
                    samples[which].setdefault(name, []).extend(values)

    medians = [{name: statistics.median(v) for name, v in s.items()} for s in samples]
    names = [n for n in samples[0] if n in samples[1]]
    print(f"{'benchmark (median ms)':<52} {'before':>8} {'after':>8} {'a/b':>6}"
          f" {'b/Gen':>6} {'a/Gen':>6} {'b/noHue':>7} {'a/noHue':>7}")

    def ratio(which, name, other):
        if other not in medians[0] or other not in medians[1]:
            return ""
        return f"{medians[which][name] / medians[which][other]:.2f}"

    for name in names:
        before, after = medians[0][name], medians[1][name]
        general, unshifted = general_of(name), unshifted_of(name)
        shown = name.removesuffix("/real_time")
        print(f"{shown:<52} {before:8.2f} {after:8.2f} {after / before:6.2f}"
              f" {ratio(0, name, general):>6} {ratio(1, name, general):>6}"
              f" {ratio(0, name, unshifted):>7} {ratio(1, name, unshifted):>7}")


if __name__ == "__main__":
    main()
