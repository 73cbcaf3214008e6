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

With --threads N (0, the default: as many as the host and the filter
choose) the filter renders on N threads (PRISMDRIFTER_THREADS) and ffmpeg
runs its filters and codecs on N threads too (-filter_threads, -threads),
so that rgbashift is measured on as many.

Usage: bench/video/host_costs.py BUILD_DIR [--frames N] [--repeats N] [--sizes 720,1080,2160]
         [--threads N]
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


def measure(command, env):
    """CPU seconds (user + system) and wall seconds of one run of `command`."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        sys.exit(f"host_costs: {' '.join(command)} exited {result.returncode}: "
                 f"{result.stderr.decode(errors='replace').strip()[-400:]}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, wall


THREADS = 0  # --threads


def ffmpeg(width, height, frames, vf):
    threads = ["-filter_threads", str(THREADS), "-threads", str(THREADS)] if THREADS else []
    return ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", *threads, "-f", "lavfi",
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


def run_group(cases, repeats, env):
    """Each case's runs, interleaved round by round; medians of CPU and wall."""
    samples = {name: [] for name, _ in cases}
    for _ in range(repeats):
        for name, command in cases:
            samples[name].append(measure(command, env))
    return {name: (statistics.median(c for c, _ in runs), statistics.median(w for _, w in runs))
            for name, runs in samples.items()}


def report(title, results, frames, ratios):
    print(f"\n{title}")
    print(f"  {'run':34} {'CPU s':>8} {'wall s':>8} {'CPU ms/frame':>13}")
    for name, (cpu, wall) in results.items():
        print(f"  {name:34} {cpu:8.2f} {wall:8.2f} {1000 * cpu / frames:13.1f}")
    for label, first, second, goal in ratios:
        value = results[first][0] / results[second][0]
        print(f"  {label:58} {value:6.2f}  {goal}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--frames", type=int, default=100)
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--sizes", default="720,1080,2160")
    parser.add_argument("--threads", type=int, default=0)
    args = parser.parse_args()
    global THREADS
    THREADS = args.threads
    env = dict(os.environ, FREI0R_PATH=os.path.join(os.path.abspath(args.build), "bin", "frei0r"),
               PRISMDRIFTER_THREADS=str(args.threads))
    threads = f"{args.threads} threads" if args.threads else "threads as the hosts choose"
    print(f"{args.repeats} runs each, medians; {args.frames} frames; {threads}; load average "
          f"{os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")

    for key in args.sizes.split(","):
        width, height = SIZES[key]
        frames = args.frames if height <= 1080 else max(10, args.frames // 4)
        cases = [("ffmpeg, no filter", ffmpeg(width, height, frames, "format=rgba")),
                 ("ffmpeg, filter at defaults",
                  ffmpeg(width, height, frames, "format=rgba,frei0r=prismdrifter")),
                 ("ffmpeg, filter at a general setting",
                  ffmpeg(width, height, frames, f"format=rgba,frei0r=prismdrifter:{GENERAL}")),
                 ("ffmpeg, rgbashift",
                  ffmpeg(width, height, frames, "format=rgba,rgbashift=rv=100:bv=-100"))]
        results = run_group(cases, args.repeats, env)
        report(f"ffmpeg {width}x{height}, {frames} frames", results, frames, [
            ("filter at defaults / rgbashift (goal at 1080p)", "ffmpeg, filter at defaults",
             "ffmpeg, rgbashift", "<= 1"),
            ("filter at defaults / no filter", "ffmpeg, filter at defaults", "ffmpeg, no filter", ""),
            ("filter at a general setting / no filter", "ffmpeg, filter at a general setting",
             "ffmpeg, no filter", ""),
            ("filter at a general setting / rgbashift", "ffmpeg, filter at a general setting",
             "ffmpeg, rgbashift", ""),
        ])

    width, height = SIZES["1080"]
    frames = args.frames
    cases = []
    scratch = tempfile.mkdtemp(prefix="prismdrifter-bench-")
    try:
        if shutil.which("melt"):
            profile = os.path.join(scratch, "profile")
            with open(profile, "w") as out:
                out.write(f"description={width}x{height} 25 fps\nwidth={width}\nheight={height}\n"
                          "frame_rate_num=25\nframe_rate_den=1\nprogressive=1\n"
                          "sample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=16\n"
                          "display_aspect_den=9\ncolorspace=709\n")
            cases += [("melt, no filter", melt(profile, frames, False)),
                      ("melt, filter at defaults", melt(profile, frames, True))]
        if shutil.which("gst-launch-1.0"):
            cases += [("GStreamer, no filter", gstreamer(width, height, frames, False)),
                      ("GStreamer, filter at defaults", gstreamer(width, height, frames, True))]
        if cases:
            results = run_group(cases, args.repeats, env)
            ratios = []
            for host in ("melt", "GStreamer"):
                if f"{host}, no filter" in results:
                    ratios.append((f"{host}: filter at defaults / no filter",
                                   f"{host}, filter at defaults", f"{host}, no filter", ""))
            report(f"melt and GStreamer {width}x{height}, {frames} frames", results, frames, ratios)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
