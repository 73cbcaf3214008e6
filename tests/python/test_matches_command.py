"""Arrays render byte for byte as `prismdrifter render` renders files of the
same samples with the same settings."""

from fractions import Fraction

import numpy as np
import pytest

from conftest import cli_render, describe_json, picture, read_image, run_cli, write_image

# Tiling Off with every channel moved leaves the edges transparent, so RGB
# pictures gain alpha as the command's output files do.
SETTINGS = dict(Distance=7.5, Direction=30, Weight_Red=150, Weight_Green=50, Scale=110,
                Tiling="Off")
SET_ARGS = ["--set", "Distance=7.5", "--set", "Direction=30", "--set", "Weight Red=150",
            "--set", "Weight Green=50", "--set", "Scale=110", "--set", "Tiling=Off"]


def command_of(tmp_path, image, *args):
    """The command's render; float16 is handed over as the float it widens
    to (TIFF holds no half) and the result narrowed as the module narrows."""
    if image.dtype == np.float16:
        return cli_render(tmp_path, image.astype(np.float32), *args).astype(np.float16)
    return cli_render(tmp_path, image, *args)


@pytest.mark.parametrize("channels", [3, 4])
@pytest.mark.parametrize("dtype", [np.uint8, np.uint16, np.float16, np.float32])
def test_each_type_and_channel_count(pd, tmp_path, dtype, channels):
    image = picture(37, 61, channels, dtype)
    ours = pd.render(image, **SETTINGS)
    theirs = command_of(tmp_path, image, *SET_ARGS)
    assert ours.dtype == image.dtype
    assert ours.shape == (37, 61, 4)
    assert ours.tobytes() == theirs.tobytes()


@pytest.mark.parametrize("options,args", [
    (dict(depth=32), ["--depth", "32"]),
    (dict(depth=16), ["--depth", "16"]),
    (dict(depth=8), ["--depth", "8"]),
    (dict(path="plain", region=(5, 3, 40, 30)), ["--path", "plain", "--region", "5,3,40,30"]),
    (dict(region="-4,-4,20,50"), ["--region", "-4,-4,20,50"]),
    (dict(downsample=Fraction(1, 2)), ["--downsample", "1/2"]),
    (dict(downsample=("2/3", "1/3"), Anchor=(10, 20)), ["--downsample", "2/3,1/3",
                                                        "--set", "Anchor=10,20"]),
    (dict(Anchor=("25%", "75%"), Scale=80), ["--set", "Anchor=25%,75%", "--set", "Scale=80"]),
    (dict(threads=3, Blend_Method="Negative Add", Hue_Shift=45),
     ["--threads", "3", "--set", "Blend Method=Negative Add", "--set", "Hue Shift=45"]),
])
@pytest.mark.parametrize("dtype", [np.uint16, np.float32])
def test_render_options(pd, tmp_path, dtype, options, args):
    image = picture(41, 53, 4, dtype, seed=3)
    ours = pd.render(image, **{**SETTINGS, **options})
    theirs = cli_render(tmp_path, image, *SET_ARGS, *args)
    assert ours.dtype == theirs.dtype
    assert ours.shape == theirs.shape
    assert ours.tobytes() == theirs.tobytes()


def test_half_through_openexr(pd, tmp_path):
    # The command keeps a half file's samples half: RGB, opaque, so that
    # OpenEXR's premultiplied convention leaves the values alone.
    image = picture(29, 67, 3, np.float16)
    write_image(tmp_path / "in.exr", image)
    run_cli("render", tmp_path / "in.exr", "-o", tmp_path / "out.exr", "--set", "Distance=9")
    theirs = read_image(tmp_path / "out.exr")
    ours = pd.render(image, Distance=9)
    assert theirs.dtype == ours.dtype == np.float16
    assert ours.tobytes() == theirs.tobytes()


@pytest.mark.parametrize("height,width", [(1080, 1920), (719, 1283)])
def test_real_sizes(pd, tmp_path, height, width):
    image = picture(height, width, 4, np.uint8, seed=11)
    ours = pd.render(image, Distance=40, Rotation=3, Tiling="Repeat")
    theirs = cli_render(tmp_path, image, "--set", "Distance=40", "--set", "Rotation=3",
                        "--set", "Tiling=Repeat")
    assert ours.tobytes() == theirs.tobytes()


def test_opaque_rgb_stays_rgb(pd):
    image = picture(20, 30, 3, np.uint8)
    assert pd.render(image, Distance=5).shape == (20, 30, 3)


def test_describe_and_version(pd):
    assert pd.describe() == describe_json()
    assert run_cli("--version").stdout.splitlines()[0] == "prismdrifter " + pd.__version__


def test_docstrings_list_every_parameter_as_described(pd):
    def number(value):
        return "%g" % value

    for doc in (pd.__doc__, pd.Effect.__init__.__doc__):
        for p in pd.describe()["params"]:
            keyword = p["name"].replace(" ", "_")
            if p["type"] == 10:  # float slider
                unit = " " + p["unit"]
                line = (f"{keyword}: default {number(p['default'])}{unit}, {number(p['valid_min'])}"
                        f" to {number(p['valid_max'])}{unit} (slider {number(p['slider_min'])} to"
                        f" {number(p['slider_max'])})")
            elif p["type"] == 3:  # angle, 16.16 degrees
                line = f"{keyword}: default {number(p['default'] / 65536)}{p['unit']}"
            elif p["type"] == 7:  # popup
                line = (f"{keyword}: default {p['items'][p['default'] - 1]}; one of "
                        + ", ".join(p["items"]))
            elif p["type"] == 6:  # point, 16.16 percent
                line = f"{keyword}: default {number(p['x_default'] / 65536)} %"
            else:
                continue
            assert line in doc, line
            assert p["help"] in doc, p["help"]
