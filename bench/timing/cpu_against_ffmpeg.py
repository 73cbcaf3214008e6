#!/usr/bin/env python3
"""CPU time (user + system, every thread) of one still render against
ffmpeg's rgbashift on the same file, the runs alternated so that both meet
the same load. Prints each run, the medians, the ratio of each command to
ffmpeg and whether the first command is within ffmpeg's time.

  bench/timing/cpu_against_ffmpeg.py INPUT [REPS] [--also OTHER_PRISMDRIFTER]...
      [--png-copy PNG_COPY] -- PRISMDRIFTER [EXTRA RENDER ARGS]

The render is `PRISMDRIFTER render INPUT -o out.png --set Distance=12`, ffmpeg's
`ffmpeg -i INPUT -vf rgbashift=rh=12:bh=-12 out.png` (the same shift).
`--also` adds another build of the command (an earlier one, say) to the
rotation; the outputs of all builds are compared byte for byte. `--png-copy`
adds png_copy (built from png_copy.cpp beside this script): the image
library's decode and encode alone. ffmpeg's own decode and encode, without
the filter, runs in the rotation too.
"""
import filecmp
import os
import statistics
import subprocess
import sys
import tempfile


def cpu_seconds(argv):
    """Runs argv and returns the user + system CPU time of it and its threads."""
    process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed: {error.strip()}")
    return usage.ru_utime + usage.ru_stime


def parse_args(argv):
    args = argv[1:]
    if "--" not in args:
        sys.exit(__doc__)
    command_args = args[args.index("--") + 1:]
    args = args[:args.index("--")]
    others = []
    while "--also" in args:
        at = args.index("--also")
        others.append(args[at + 1])
        del args[at:at + 2]
    png_copy = None
    if "--png-copy" in args:
        at = args.index("--png-copy")
        png_copy = args[at + 1]
        del args[at:at + 2]
    source = os.path.abspath(args[0])
    reps = int(args[1]) if len(args) > 1 else 5
    return source, reps, command_args[0], command_args[1:], others, png_copy


def main():
    source, reps, command, extra, others, png_copy = parse_args(sys.argv)
    print("load average before:", open("/proc/loadavg").read().split()[:3])
    with tempfile.TemporaryDirectory() as folder:
        def render(binary, name):
            output = os.path.join(folder, name + ".png")
            return [binary, "render", source, "-o", output, "--set", "Distance=12", "--force",
                    *extra], output

        peers = {"prismdrifter": render(command, "this")}
        for index, other in enumerate(others):
            peers[f"other {index + 1} ({other})"] = render(other, f"other{index + 1}")
        if png_copy:
            copy_out = os.path.join(folder, "copy.png")
            peers["png_copy (library alone)"] = ([png_copy, source, copy_out], copy_out)
        plain_out = os.path.join(folder, "ffmpeg-plain.png")
        peers["ffmpeg without filter"] = (["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i",
                                           source, plain_out], plain_out)
        ffmpeg_out = os.path.join(folder, "ffmpeg.png")
        peers["ffmpeg rgbashift"] = (["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", source,
                                      "-vf", "rgbashift=rh=12:bh=-12", ffmpeg_out], ffmpeg_out)
        times = {name: [] for name in peers}
        for rep in range(reps):
            for name, (argv, output) in peers.items():
                if os.path.exists(output):
                    os.remove(output)
                times[name].append(cpu_seconds(argv))
            print(f"run {rep + 1}: " + "  ".join(f"{name} {times[name][-1]:.3f} s" for name in peers))
        for name, (_, output) in list(peers.items())[1:len(others) + 1]:
            same = filecmp.cmp(peers["prismdrifter"][1], output, shallow=False)
            print(f"output of {name}: {'identical' if same else 'DIFFERENT'}")
    medians = {name: statistics.median(values) for name, values in times.items()}
    reference = medians["ffmpeg rgbashift"]
    for name, value in medians.items():
        print(f"median {name}: {value:.3f} s CPU (fastest {min(times[name]):.3f} s), "
              f"{value / reference:.2f}x ffmpeg")
    print("load average after:", open("/proc/loadavg").read().split()[:3])
    print("met" if medians["prismdrifter"] <= reference else "not met")


if __name__ == "__main__":
    main()
