#!/usr/bin/env python3
"""Whole-process cost of the command's --frames on one thread and on every core.

Makes a 1920x1080 PNG sequence (ffmpeg's testsrc2), then renders it with
`prismdrifter render in.%04d.png -o out.%04d.png --frames 1-N --threads T`
at the effect's defaults and at a general setting (Scale 110, Rotation 5,
Hue Shift 45), each build and thread count interleaved round by round so
that a machine busy with other work slows them alike. The command renders
several frames at once whatever --threads says, so runs on one thread are
held to one core (taskset -c, --pin; -1: not held). Prints the median
CPU time (user + system, every thread) and wall time of each run, and each
run's CPU at the other thread counts against its CPU on one thread.

Usage: bench/video/frames_costs.py BUILD_DIR [BUILD_DIR...] [--frames N] [--repeats N]
         [--threads 1,0] [--pin CPU]
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SETTINGS = {"defaults": [],
            "a general setting": ["--set", "Scale=110", "--set", "Rotation=5",
                                  "--set", "Hue Shift=45"]}


def measure(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        sys.exit(f"frames_costs: {' '.join(command)} exited {result.returncode}: "
                 f"{result.stderr.decode(errors='replace').strip()[-400:]}")
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime), wall


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("builds", nargs="+", metavar="build")
    parser.add_argument("--frames", type=int, default=48)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--threads", default="1,0")
    parser.add_argument("--pin", type=int, default=(os.cpu_count() or 1) - 1)
    args = parser.parse_args()
    try:
        thread_counts = [int(count) for count in args.threads.split(",")]
    except ValueError:
        sys.exit(f"frames_costs: --threads {args.threads}: give counts such as 1 or 1,0")
    if args.frames < 1 or any(count < 0 for count in thread_counts):
        sys.exit("frames_costs: --frames is 1 or more, thread counts 0 or more")
    scratch = tempfile.mkdtemp(prefix="prismdrifter-frames-")
    try:
        subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi",
                        "-i", "testsrc2=s=1920x1080:r=25", "-frames:v", str(args.frames),
                        os.path.join(scratch, "in.%04d.png")], check=True)
        out = os.path.join(scratch, "out")
        os.mkdir(out)
        labels = {build: os.path.basename(os.path.normpath(build)) for build in args.builds}
        cases = []
        for setting, flags in SETTINGS.items():
            for threads in thread_counts:
                for build in args.builds:
                    name = (setting, labels[build], threads)
                    held = ["taskset", "-c", str(args.pin)] if threads == 1 and args.pin >= 0 else []
                    command = [*held, os.path.join(build, "bin", "prismdrifter"), "render", "-q",
                               os.path.join(scratch, "in.%04d.png"), "-o",
                               os.path.join(out, "out.%04d.png"), "--frames", f"1-{args.frames}",
                               "--threads", str(threads), *flags]
                    cases.append((name, command))
        samples = {name: [] for name, _ in cases}
        print(f"{args.repeats} runs each, medians; {args.frames} frames of 1920x1080 PNG; load "
              f"average {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")
        for _ in range(args.repeats):
            for name, command in cases:
                samples[name].append(measure(command))
        results = {name: (statistics.median(c for c, _ in runs),
                          statistics.median(w for _, w in runs))
                   for name, runs in samples.items()}
        print(f"  {'run':56} {'CPU s':>7} {'wall s':>7}")
        for (setting, label, threads), (cpu, wall) in results.items():
            where = f"{threads} thr" if threads else "all cores"
            if threads == 1 and args.pin >= 0:
                where += f", core {args.pin}"
            print(f"  {f'{setting} [{label}, {where}]':56} {cpu:7.2f} {wall:7.2f}")
        if 1 in thread_counts:
            for (setting, label, threads), (cpu, _) in results.items():
                if threads != 1:
                    where = f"{threads} thr" if threads else "all cores"
                    ratio = cpu / results[(setting, label, 1)][0]
                    print(f"  CPU {f'{setting} [{label}, {where}]':52} / one thread {ratio:6.2f}"
                          "  <= 1.3")
        print(f"load average {os.getloadavg()[0]:.2f} at the end")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
