#!/usr/bin/python3
"""The Python module beside its peers on a 1920x1080 RGBA uint8 picture:
prismdrifter.render, the same render through the command (its own render
time of an already-decoded picture, from --stats, and the whole run), OpenCV's
cv2.warpAffine three times (one warp per colour channel, the way a script
would drift the channels apart without this module), and four Python threads
rendering at once against the same four renders one after another (beside
a control that shows whether the machine has idle cores to gain from).

    PYTHONPATH=build/bin /usr/bin/python3 bench/python/python_bench.py [BUILD_BIN] [--repeats N]
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import zlib

import numpy as np

parser = argparse.ArgumentParser()
parser.add_argument("build_bin", nargs="?", default="build/bin")
parser.add_argument("--repeats", type=int, default=7)
args = parser.parse_args()
sys.path.insert(0, os.path.abspath(args.build_bin))

import cv2  # noqa: E402
import OpenImageIO as oiio  # noqa: E402
import prismdrifter  # noqa: E402

CLI = os.path.join(args.build_bin, "prismdrifter")
SETTINGS = {"Distance": 24, "Direction": 60, "Scale": 104, "Rotation": 2, "Tiling": "Mirror"}
SET_ARGS = [a for name, value in SETTINGS.items() for a in ("--set", f"{name}={value}")]


def median_seconds(run, repeats=args.repeats):
    run()  # warm: the module loaded, the caches filled
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def photo_like(height, width, seed=1):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    image = np.stack([np.sin(x / 37) * 0.5 + 0.5, np.cos(y / 23) * 0.5 + 0.5,
                      (x + y) / (width + height), np.ones_like(x)], axis=-1)
    image[..., :3] += rng.normal(0, 0.05, (height, width, 3))
    return np.clip(image * 255 + 0.5, 0, 255).astype(np.uint8)


def affine(distance, angle_deg, weight, scale, rotation_deg, cx, cy):
    """One channel's forward map, for OpenCV: moved along the direction by
    weight x distance, scaled and turned about the anchor."""
    a = np.radians(angle_deg)
    dx, dy = weight * distance * np.sin(a), -weight * distance * np.cos(a)
    s = 1 + weight * (scale / 100 - 1)
    m = cv2.getRotationMatrix2D((cx, cy), -weight * rotation_deg, s)
    m[:, 2] += (dx, dy)
    return m


def main():
    height, width = 1080, 1920
    image = photo_like(height, width)
    print(f"1920x1080 RGBA uint8, {os.cpu_count()} cores, median of {args.repeats}")

    t_module = median_seconds(lambda: prismdrifter.render(image, **SETTINGS))
    t_module_1 = median_seconds(lambda: prismdrifter.render(image, threads=1, **SETTINGS))

    with tempfile.TemporaryDirectory(dir="/dev/shm" if os.path.isdir("/dev/shm") else None) as d:
        source, target = os.path.join(d, "in.tif"), os.path.join(d, "out.tif")
        spec = oiio.ImageSpec(width, height, 4, "uint8")
        spec.attribute("oiio:UnassociatedAlpha", 1)
        spec.attribute("compression", "none")
        out = oiio.ImageOutput.create(source)
        assert out.open(source, spec) and out.write_image(image) and out.close()
        command = [CLI, "render", source, "-o", target, "-q", "--stats", "--compression", "none",
                   *SET_ARGS]
        render_times = []

        def run_command():
            done = subprocess.run(command, capture_output=True, text=True, check=True)
            match = re.search(r"render ([0-9.]+) (ms|s)", done.stderr)
            if match:
                value = float(match.group(1))
                render_times.append(value / 1000 if match.group(2) == "ms" else value)

        t_command_run = median_seconds(run_command)
        t_command_render = statistics.median(render_times) if render_times else float("nan")
        config = oiio.ImageSpec()
        config.attribute("oiio:UnassociatedAlpha", 1)
        written = oiio.ImageInput.open(target, config)
        same = np.array_equal(written.read_image(0, 0, 0, 4, "uint8"),
                              prismdrifter.render(image, **SETTINGS))
        written.close()

    cx, cy = width / 2, height / 2
    maps = [affine(24, 60, w, 104, 2, cx, cy) for w in (1.0, 0.0, -1.0)]

    def opencv_three():
        for m in maps:
            cv2.warpAffine(image, m, (width, height), flags=cv2.INTER_LINEAR,
                           borderMode=cv2.BORDER_REFLECT_101)

    t_opencv = median_seconds(opencv_three)

    effect = prismdrifter.Effect(**SETTINGS)
    four = [photo_like(height, width, seed) for seed in range(4)]

    def serial():
        for picture in four:
            effect.render(picture, threads=1)

    def parallel():
        workers = [threading.Thread(target=effect.render, args=(p,), kwargs={"threads": 1})
                   for p in four]
        for w in workers:
            w.start()
        for w in workers:
            w.join()

    t_serial = median_seconds(serial, max(3, args.repeats // 2))
    t_parallel = median_seconds(parallel, max(3, args.repeats // 2))

    # The control: work that is known to release the interpreter lock. When
    # it gains nothing from four threads either, the machine's cores are busy
    # elsewhere and the speed-up above says nothing about the module.
    block = np.random.default_rng(2).integers(0, 256, 8 << 20, dtype=np.uint8).tobytes()

    def compress():
        zlib.compress(block, 6)

    def control_serial():
        for _ in range(4):
            compress()

    def control_parallel():
        workers = [threading.Thread(target=compress) for _ in range(4)]
        for w in workers:
            w.start()
        for w in workers:
            w.join()

    t_control_serial = median_seconds(control_serial, 3)
    t_control_parallel = median_seconds(control_parallel, 3)

    rows = [
        ("prismdrifter.render (every core)", t_module),
        ("prismdrifter.render (threads=1)", t_module_1),
        ("command: its render of the decoded picture (--stats)", t_command_render),
        ("command: whole run, uncompressed TIFF in and out", t_command_run),
        ("cv2.warpAffine x3 (bilinear, reflect)", t_opencv),
        ("4 renders one after another (threads=1 each)", t_serial),
        ("4 Python threads at once (threads=1 each)", t_parallel),
        ("control: zlib.compress 8 MiB, 4 one after another", t_control_serial),
        ("control: zlib.compress 8 MiB, 4 threads at once", t_control_parallel),
    ]
    for name, seconds in rows:
        print(f"  {name:<56} {seconds * 1000:9.1f} ms")
    print(f"  the command's file equals the array: {same}")
    print("ratios: module / command render {:.2f}, module / command run {:.2f}, "
          "module / OpenCV x3 {:.2f}, four threads speed-up {:.2f} (control {:.2f})".format(
              t_module / t_command_render, t_module / t_command_run, t_module / t_opencv,
              t_serial / t_parallel, t_control_serial / t_control_parallel))


main()
