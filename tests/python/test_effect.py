"""Effect: settings held for many renders, keys interpolated as the command's
`--set NAME=VALUE@FRAME` over `--frames`, and renders from several Python
threads at once."""

import glob
import os
import shutil
import subprocess
import sys
import threading
import time
from fractions import Fraction

import numpy as np
import pytest

from conftest import BUILD_BIN, picture, read_image, run_cli, write_image

FRAMES = [1, 4, 9, 17, 24, 30]  # before, between, on and after the keys


@pytest.mark.parametrize("fps,fps_arg", [(None, None), (Fraction(30000, 1001), "30000/1001")])
def test_keys_at_frames_equal_frame_renders(pd, tmp_path, fps, fps_arg):
    image = picture(31, 47, 4, np.uint16, seed=5)
    write_image(tmp_path / "in.tif", image)
    effect = pd.Effect(Tiling="Repeat", Weight_Green=30)
    effect.set_keys("Distance", {1: 0, 24: 40.25})
    effect.set_keys("Direction", {24: -170, 4: 170})
    effect.set_keys("Anchor", {9: (3, 4), 17: (40, 25)})
    effect.set_keys("Blend_Method", {1: "Add", 17: "Negative Add"})
    args = ["render", tmp_path / "in.tif", "-o", tmp_path / "f%02d.tif", "-q",
            "--frames", "1-30", "--set", "Tiling=Repeat", "--set", "Weight Green=30",
            "--set", "Distance=0@1,40.25@24", "--set", "Direction=170@4,-170@24",
            "--set", "Anchor=3,4@9,40,25@17", "--set", "Blend Method=Add@1,Negative Add@17"]
    if fps_arg:
        args += ["--fps", fps_arg]
    run_cli(*args)
    for frame in FRAMES:
        ours = effect.render(image, frame=frame, fps=fps)
        assert ours.tobytes() == read_image(tmp_path / f"f{frame:02d}.tif").tobytes(), frame


def test_effect_holds_settings(pd):
    image = picture(20, 26, 3, np.float32)
    effect = pd.Effect(Distance=8, **{"Hue Shift": 30})
    first = effect.render(image)
    assert first.tobytes() == pd.render(image, Distance=8, Hue_Shift=30).tobytes()
    effect.set(Distance=2)
    assert effect.render(image).tobytes() == pd.render(image, Distance=2, Hue_Shift=30).tobytes()
    # A constant replaces keys; keys replace a constant.
    effect.set_keys("Distance", {0: 8})
    assert effect.render(image, frame=0).tobytes() == first.tobytes()


def test_effect_refusals(pd):
    effect = pd.Effect()
    with pytest.raises(ValueError, match="Distance=far: Distance takes a number"):
        effect.set(Distance="far")
    with pytest.raises(ValueError, match=r"Distance=0@1,far@9 \(frame 9\): Distance takes"):
        effect.set_keys("Distance", {1: 0, 9: "far"})
    with pytest.raises(ValueError, match="keys are named by whole frame numbers from 0"):
        effect.set_keys("Distance", {-1: 0})
    with pytest.raises(ValueError, match="give at least one key"):
        effect.set_keys("Distance", {})
    with pytest.raises(TypeError, match="keys are a dict"):
        effect.set_keys("Distance", [0, 1])
    with pytest.raises(ValueError, match="no parameter named 'Nothing'"):
        pd.Effect(Nothing=1)
    with pytest.raises(ValueError, match="fps takes N, N/D"):
        effect.render(np.zeros((4, 4, 3), np.uint8), frame=1, fps="24/0")
    effect.set_keys("Distance", {1: 0, 5: 10})
    with pytest.raises(ValueError, match="keys \\(set_keys\\) need frame="):
        effect.render(np.zeros((4, 4, 3), np.uint8))
    # Refused settings leave the held ones as they were.
    assert effect.render(np.zeros((4, 4, 3), np.uint8), frame=3).shape == (4, 4, 3)


@pytest.mark.parametrize("shared", [True, False], ids=["one_effect", "module_render"])
def test_threads_give_the_serial_results(pd, shared):
    images = [picture(180, 320, 4, dtype, seed=s)
              for s, dtype in enumerate([np.uint8, np.uint16, np.float32, np.float16])]
    effect = pd.Effect(Distance=25, Rotation=7, Tiling="Mirror")

    def render(image):
        if shared:
            return effect.render(image, threads=1)
        return pd.render(image, Distance=25, Rotation=7, Tiling="Mirror", threads=1)

    serial = [render(image).tobytes() for image in images]
    results = {}
    start = threading.Barrier(len(images))

    def worker(i):
        start.wait()
        for _ in range(3):
            results.setdefault(i, []).append(render(images[i]).tobytes())

    threads = [threading.Thread(target=worker, args=(i,)) for i in range(len(images))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for i, expected in enumerate(serial):
        assert results[i] == [expected] * 3


def test_interpreter_runs_while_rendering(pd):
    # A render that holds the interpreter lock stops this loop from the
    # worker's start (which waits for the lock) to the render's end: one gap
    # of nearly the render's whole time. Released, the loop only waits for
    # the cores, a few milliseconds at a time even on a busy machine. The
    # general setting keeps the render in the module for a good while.
    image = picture(1080, 1920, 4, np.uint8)
    effect = pd.Effect(Distance=30, Scale=150, Rotation=20)
    effect.render(image[:8, :8])

    worker = threading.Thread(target=effect.render, args=(image,), kwargs={"threads": 1})
    started = time.perf_counter()
    worker.start()
    last, longest_gap = started, 0.0
    while worker.is_alive():
        now = time.perf_counter()
        longest_gap = max(longest_gap, now - last)
        last = now
    rendering = time.perf_counter() - started
    worker.join()
    assert longest_gap < 0.5 * rendering, (longest_gap, rendering)


def test_a_copy_without_the_module_names_every_place_it_looked(tmp_path):
    # The extension alone in a folder of its own: importing it fails in one
    # line naming both places it looks for the effect module.
    extension = glob.glob(os.path.join(BUILD_BIN, "prismdrifter.cpython-*.so"))[0]
    shutil.copy(extension, tmp_path)
    run = subprocess.run([sys.executable, "-c", "import prismdrifter"], cwd=tmp_path,
                         env={**os.environ, "PYTHONPATH": str(tmp_path)},
                         capture_output=True, text=True, timeout=60)
    assert run.returncode != 0
    assert run.stderr.splitlines()[-1] == (
        f"ImportError: found no effect module: looked for {tmp_path}/QZ_Prismdrifter.so and "
        f"{tmp_path}/../../prismdrifter/QZ_Prismdrifter.so")
