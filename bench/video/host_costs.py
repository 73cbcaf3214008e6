#!/usr/bin/env python3
"""Whole-process cost of the frei0r filter in the video hosts people use.

Runs each host command several times, the commands of one size interleaved
so that a machine busy with other work slows them alike, and prints the
median CPU time (user + system, the process and all its threads) and wall
time of each, then the ratios the filter is judged by:

  ffmpeg at 1280x720, 1920x1080, 3840x2160 from its `color` source:
    no filter; frei0r=prismdrifter at defaults; at a general setting
    (fractional Distance, Rotation, Hue Shift); rgbashift moving red and
    blue 100 pixels apart vertically, as the effect's defaults do.
  melt and GStreamer at 1920x1080: no filter, and the filter at defaults.

--threads takes a list (0, the default: as many as the host and the filter
choose): with N the filter renders on N threads (PRISMDRIFTER_THREADS) and
ffmpeg runs its filters and codecs on N threads too (-filter_threads,
-threads), so that rgbashift is measured on as many. With 1 among several
counts, each run's CPU at the other counts is printed against its CPU on one
thread. Several build folders (an earlier build and this one, say) are run
side by side, interleaved with each other as well.

--machine K runs each build's one-thread filter at the general setting K
times at once (K independent processes) and alone, and prints the CPU of
one run among K against alone: what the machine's shared caches, memory
and clocks add to a run when K cores are busy, without any threading.

Usage: bench/video/host_costs.py BUILD_DIR [BUILD_DIR...] [--frames N] [--repeats N]
         [--sizes 720,1080,2160] [--threads 1,0] [--hosts ffmpeg,melt,gstreamer] [--machine K]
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

GENERAL = "0.5|0.5|0.04|0.125|0.5|0.05|0.75|0.5|0.25|0.25"
SIZES = {"720": (1280, 720), "1080": (1920, 1080), "2160": (3840, 2160)}
HOSTS = ("ffmpeg", "melt", "gstreamer")


def measure(commands, env):
    """CPU seconds (user + system) per command and wall seconds of `commands` run at once."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    running = [subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
               for command in commands]
    outcomes = [(process, process.communicate()[1]) for process in running]
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    for process, errors in outcomes:
        if process.returncode != 0:
            sys.exit(f"host_costs: {' '.join(process.args)} exited {process.returncode}: "
                     f"{errors.decode(errors='replace').strip()[-400:]}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu / len(commands), wall


def ffmpeg(width, height, frames, vf, threads):
    counts = ["-filter_threads", str(threads), "-threads", str(threads)] if threads else []
    return ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", *counts, "-f", "lavfi",
            "-i", f"color=c=0x806040:s={width}x{height}:r=25", "-frames:v", str(frames),
            "-vf", vf, "-f", "null", "-"]


def melt(profile, frames, with_filter):
    command = ["melt", "-silent", "-profile", profile, "color:0x806040ff", f"out={frames - 1}"]
    if with_filter:
        command += ["-filter", "frei0r.prismdrifter"]
    return command + ["-consumer", "avformat:/dev/null", "f=null", "real_time=0"]


def gstreamer(width, height, frames, with_filter):
    command = ["gst-launch-1.0", "-q", "videotestsrc", f"num-buffers={frames}", "pattern=solid-color",
               "!", f"video/x-raw,format=RGBA,width={width},height={height}"]
    if with_filter:
        command += ["!", "frei0r-filter-prismdrifter"]
    return command + ["!", "fakesink"]


def environment(build, threads):
    return dict(os.environ, FREI0R_PATH=os.path.join(os.path.abspath(build), "bin", "frei0r"),
                PRISMDRIFTER_THREADS=str(threads))


def run_group(cases, repeats):
    """Each case (name, commands run at once, env) round by round; medians of CPU and wall."""
    samples = {name: [] for name, _, _ in cases}
    for _ in range(repeats):
        for name, commands, env in cases:
            samples[name].append(measure(commands, env))
    return {name: (statistics.median(c for c, _ in runs), statistics.median(w for _, w in runs))
            for name, runs in samples.items()}


def report(title, results, frames, ratios):
    width = max(34, *(len(name) for name in results))
    print(f"\n{title}")
    print(f"  {'run':{width}} {'CPU s':>8} {'wall s':>8} {'CPU ms/frame':>13}")
    for name, (cpu, wall) in results.items():
        print(f"  {name:{width}} {cpu:8.2f} {wall:8.2f} {1000 * cpu / frames:13.1f}")
    for label, first, second, goal in ratios:
        value = results[first][0] / results[second][0]
        print(f"  {label:{max(58, width + 24)}} {value:6.2f}  {goal}")


class Naming:
    """Case names: the build and the thread count only where they vary."""

    def __init__(self, builds, thread_counts):
        self.labels = {build: os.path.basename(os.path.normpath(build)) for build in builds}
        self.builds = len(builds) > 1
        self.threads = len(thread_counts) > 1

    def __call__(self, name, build=None, threads=None):
        parts = []
        if self.builds and build is not None:
            parts.append(self.labels[build])
        if self.threads and threads is not None:
            parts.append(f"{threads} thr" if threads else "all cores")
        return f"{name} [{', '.join(parts)}]" if parts else name


def thread_ratios(name, results, thread_counts, builds, goal):
    """Each run at the other thread counts against the same run on one thread."""
    ratios = []
    if 1 not in thread_counts:
        return ratios
    for threads in thread_counts:
        if threads == 1:
            continue
        for build in builds:
            for case, case_goal in goal:
                first, second = name(case, build, threads), name(case, build, 1)
                if first in results and second in results:
                    ratios.append((f"CPU {first} / one thread", first, second, case_goal))
    return ratios


def ffmpeg_size(key, args, builds, thread_counts, name):
    width, height = SIZES[key]
    frames = args.frames if height <= 1080 else max(10, args.frames // 4)
    cases = []
    for threads in thread_counts:
        env = environment(builds[0], threads)
        cases.append((name("ffmpeg, no filter", None, threads),
                      [ffmpeg(width, height, frames, "format=rgba", threads)], env))
        cases.append((name("ffmpeg, rgbashift", None, threads),
                      [ffmpeg(width, height, frames, "format=rgba,rgbashift=rv=100:bv=-100",
                              threads)], env))
        for build in builds:
            env = environment(build, threads)
            cases.append((name("ffmpeg, filter at defaults", build, threads),
                          [ffmpeg(width, height, frames, "format=rgba,frei0r=prismdrifter",
                                  threads)], env))
            cases.append((name("ffmpeg, filter at a general setting", build, threads),
                          [ffmpeg(width, height, frames,
                                  f"format=rgba,frei0r=prismdrifter:{GENERAL}", threads)], env))
    results = run_group(cases, args.repeats)
    ratios = []
    for threads in thread_counts:
        no_filter = name("ffmpeg, no filter", None, threads)
        rgbashift = name("ffmpeg, rgbashift", None, threads)
        for build in builds:
            defaults = name("ffmpeg, filter at defaults", build, threads)
            general = name("ffmpeg, filter at a general setting", build, threads)
            ratios += [(f"{defaults} / rgbashift (goal at 1080p)", defaults, rgbashift, "<= 1"),
                       (f"{defaults} / no filter", defaults, no_filter, ""),
                       (f"{general} / no filter", general, no_filter, ""),
                       (f"{general} / rgbashift", general, rgbashift, "")]
    ratios += thread_ratios(name, results, thread_counts, [None],
                            [("ffmpeg, no filter", ""), ("ffmpeg, rgbashift", "")])
    ratios += thread_ratios(name, results, thread_counts, builds,
                            [("ffmpeg, filter at defaults", "<= 1.3"),
                             ("ffmpeg, filter at a general setting", "<= 1.3")])
    report(f"ffmpeg {width}x{height}, {frames} frames", results, frames, ratios)


def editors(args, builds, thread_counts, name):
    width, height = SIZES["1080"]
    frames = args.frames
    hosts = args.hosts.split(",")
    scratch = tempfile.mkdtemp(prefix="prismdrifter-bench-")
    try:
        commands = []
        if "melt" in hosts and shutil.which("melt"):
            profile = os.path.join(scratch, "profile")
            with open(profile, "w") as out:
                out.write(f"description={width}x{height} 25 fps\nwidth={width}\nheight={height}\n"
                          "frame_rate_num=25\nframe_rate_den=1\nprogressive=1\n"
                          "sample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=16\n"
                          "display_aspect_den=9\ncolorspace=709\n")
            commands.append(("melt", melt(profile, frames, False), melt(profile, frames, True)))
        if "gstreamer" in hosts and shutil.which("gst-launch-1.0"):
            commands.append(("GStreamer", gstreamer(width, height, frames, False),
                             gstreamer(width, height, frames, True)))
        if not commands:
            return
        cases, ratios = [], []
        for threads in thread_counts:
            for host, plain, filtered in commands:
                bare = name(f"{host}, no filter", None, threads)
                cases.append((bare, [plain], environment(builds[0], threads)))
                for build in builds:
                    with_filter = name(f"{host}, filter at defaults", build, threads)
                    cases.append((with_filter, [filtered], environment(build, threads)))
                    ratios.append((f"{with_filter} / no filter", with_filter, bare, ""))
        results = run_group(cases, args.repeats)
        for host, _, _ in commands:
            ratios += thread_ratios(name, results, thread_counts, builds,
                                    [(f"{host}, filter at defaults", "")])
        report(f"melt and GStreamer {width}x{height}, {frames} frames", results, frames, ratios)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def machine(args, builds, name):
    width, height = SIZES["1080"]
    frames = args.frames
    cases, ratios = [], []
    for build in builds:
        command = ffmpeg(width, height, frames, f"format=rgba,frei0r=prismdrifter:{GENERAL}", 1)
        env = environment(build, 1)
        alone = name("one-thread filter (general), alone", build)
        crowded = name(f"the same, {args.machine} at once (each)", build)
        cases += [(alone, [command], env), (crowded, [command] * args.machine, env)]
        ratios.append((f"machine factor: {crowded} / alone", crowded, alone, ""))
    report(f"the machine with {args.machine} cores busy, ffmpeg {width}x{height}, {frames} frames",
           run_group(cases, args.repeats), frames, ratios)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("builds", nargs="+", metavar="build")
    parser.add_argument("--frames", type=int, default=100)
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--sizes", default="720,1080,2160")
    parser.add_argument("--threads", default="0")
    parser.add_argument("--hosts", default=",".join(HOSTS))
    parser.add_argument("--machine", type=int, default=0)
    args = parser.parse_args()
    try:
        thread_counts = [int(count) for count in args.threads.split(",")]
    except ValueError:
        sys.exit(f"host_costs: --threads {args.threads}: give counts such as 1 or 1,0")
    if any(count < 0 for count in thread_counts) or args.machine < 0:
        sys.exit("host_costs: thread counts and --machine are 0 or more")
    unknown = set(args.hosts.split(",")) - set(HOSTS)
    if unknown:
        sys.exit(f"host_costs: --hosts {args.hosts}: the hosts are {','.join(HOSTS)}")
    name = Naming(args.builds, thread_counts)
    counts = ", ".join(f"{count} threads" if count else "threads as the hosts choose"
                       for count in thread_counts)
    print(f"{args.repeats} runs each, medians; {args.frames} frames; {counts}; load average "
          f"{os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")

    if "ffmpeg" in args.hosts.split(","):
        for key in args.sizes.split(","):
            ffmpeg_size(key, args, args.builds, thread_counts, name)
    editors(args, args.builds, thread_counts, name)
    if args.machine:
        machine(args, args.builds, name)
    print(f"\nload average {os.getloadavg()[0]:.2f} at the end")


if __name__ == "__main__":
    main()
