"""Shared pieces of the Python module's tests: the module and the command of
the build under test, pictures, and files written and read with OpenImageIO's
Python module the way the command reads and writes them."""

import json
import os
import subprocess
import sys

import numpy as np
import OpenImageIO as oiio
import pytest

# The build folder holding prismdrifter*.so, QZ_Prismdrifter.so and the command.
BUILD_BIN = os.environ["PRISMDRIFTER_BUILD_BIN"]
sys.path.insert(0, BUILD_BIN)
CLI = os.path.join(BUILD_BIN, "prismdrifter")

import prismdrifter  # noqa: E402  (from the build folder above)

OIIO_TYPES = {np.uint8: "uint8", np.uint16: "uint16", np.float16: "half", np.float32: "float"}


@pytest.fixture(scope="session")
def pd():
    return prismdrifter


def picture(height, width, channels, dtype, seed=7):
    """A smooth gradient with noise and a varied alpha: every kind of value a
    resampling effect meets, full and empty alpha included."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    base = np.stack([x / max(width - 1, 1), y / max(height - 1, 1),
                     (x + y) / max(width + height - 2, 1),
                     np.clip(1.2 - x / max(width - 1, 1), 0, 1)], axis=-1)
    values = np.clip(base + rng.normal(0, 0.08, base.shape), 0, 1)
    values[: height // 5, : width // 5, 3] = 0.0
    values[-(height // 5):, -(width // 5):, 3] = 1.0
    values = values[..., :channels]
    if dtype in (np.uint8, np.uint16):
        full = np.iinfo(dtype).max
        return np.floor(values * full + 0.5).astype(dtype)
    return values.astype(dtype)


def write_image(path, image):
    """Writes `image` as the command reads it: straight alpha marked as such."""
    spec = oiio.ImageSpec(image.shape[1], image.shape[0], image.shape[2],
                          OIIO_TYPES[image.dtype.type])
    if image.shape[2] == 4:
        spec.attribute("oiio:UnassociatedAlpha", 1)
    out = oiio.ImageOutput.create(str(path))
    assert out is not None, oiio.geterror()
    assert out.open(str(path), spec), out.geterror()
    assert out.write_image(np.ascontiguousarray(image)), out.geterror()
    assert out.close()


def read_image(path):
    """The file's samples in their own type, alpha left straight."""
    config = oiio.ImageSpec()
    config.attribute("oiio:UnassociatedAlpha", 1)
    inp = oiio.ImageInput.open(str(path), config)
    assert inp is not None, oiio.geterror()
    spec = inp.spec()
    data = inp.read_image(0, 0, 0, spec.nchannels, spec.format)
    inp.close()
    assert data is not None
    return data.reshape(spec.height, spec.width, spec.nchannels)


def run_cli(*args, expect=0):
    """Runs the command; its exit status must be `expect`."""
    done = subprocess.run([CLI, *map(str, args)], capture_output=True, text=True)
    assert done.returncode == expect, f"{args}: exit {done.returncode}\n{done.stderr}"
    return done


def cli_render(tmp_path, image, *args, name="out.tif"):
    """The command's render of `image` written to and read back from TIFF."""
    source = tmp_path / "in.tif"
    target = tmp_path / name
    write_image(source, image)
    run_cli("render", source, "-o", target, "-q", *args)
    return read_image(target)


def describe_json():
    return json.loads(run_cli("describe", "--json").stdout)
