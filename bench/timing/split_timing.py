#!/usr/bin/env python3
"""Where the time of one `prismdrifter render IN -o OUT` goes: loading, reading,
rendering, writing. Runs the command REPS times under strace, tracing only
the file openings that mark the phases (seccomp filtering keeps the overhead
to those calls), and prints each run and the medians.

  load    start of the process to the input's opening: the dynamic libraries,
          their initialisation, the command's setup and the module's loading
  read    the input's opening to the start of writing, less the render
  render  the render itself, from --stats
  write   the first opening of the output's temporary file to its renaming

  bench/timing/split_timing.py PRISMDRIFTER INPUT [REPS] [-- EXTRA RENDER ARGS]
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile


def one_run(command, source, extra, folder):
    output = os.path.join(folder, "out" + os.path.splitext(source)[1])
    if os.path.exists(output):
        os.remove(output)
    trace = os.path.join(folder, "trace.txt")
    run = subprocess.run(
        ["strace", "-f", "--seccomp-bpf", "-ttt", "-e", "trace=execve,openat,rename",
         "-o", trace, command, "render", source, "-o", output, "--stats", *extra],
        capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("render failed: " + run.stderr.strip())
    start = input_open = write_open = renamed = None
    base = os.path.basename(output)
    for line in open(trace):
        match = re.match(r"\d+\s+(\d+\.\d+) (\w+)\((.*)", line)
        if not match:
            continue
        when, call, args = float(match.group(1)), match.group(2), match.group(3)
        if call == "execve" and start is None:
            start = when
        elif call == "openat" and source in args and input_open is None:
            input_open = when
        elif call == "openat" and "." + base + ".partial" in args and "O_TRUNC" in args \
                and write_open is None:
            write_open = when
        elif call == "rename" and base in args:
            renamed = when
    render = float(re.search(r"render ([0-9.]+) s", run.stderr).group(1))
    return {"load": input_open - start, "read": write_open - input_open - render,
            "render": render, "write": renamed - write_open,
            "total": renamed - start, "size": os.path.getsize(output)}


def parse_args(argv):
    """COMMAND SOURCE [REPS] [-- EXTRA RENDER ARGUMENTS]"""
    args = argv[1:]
    extra = []
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    command, source = args[0], os.path.abspath(args[1])
    reps = int(args[2]) if len(args) > 2 else 3
    return command, source, reps, extra


def main():
    command, source, reps, extra = parse_args(sys.argv)
    phases = ["load", "read", "render", "write", "total"]
    print("load average before:", open("/proc/loadavg").read().split()[:3])
    runs = []
    with tempfile.TemporaryDirectory() as folder:
        for rep in range(reps):
            run = one_run(command, source, extra, folder)
            runs.append(run)
            print(f"run {rep + 1}: " + "  ".join(f"{p} {run[p]:.3f} s" for p in phases) +
                  f"  output {run['size']} bytes")
    print("median: " + "  ".join(
        f"{p} {statistics.median(r[p] for r in runs):.3f} s" for p in phases))
    print("load average after:", open("/proc/loadavg").read().split()[:3])


if __name__ == "__main__":
    main()
