"""Array layouts the module takes as they are, and arrays and values it refuses
with a clear error instead of crashing."""

import re

import numpy as np
import pytest

from conftest import picture, run_cli

SETTINGS = dict(Distance=6, Rotation=10, Weight_Green=40, Tiling="Off")


@pytest.mark.parametrize("view", [
    lambda a: a[3:30, 5:47],            # a crop
    lambda a: a[::2, ::3],              # every other row, every third column
    lambda a: a[::-1, ::-1],            # negative strides
    lambda a: np.asfortranarray(a),     # column-major
    lambda a: a.transpose(1, 0, 2),     # pixels down a column
    lambda a: np.lib.stride_tricks.as_strided(a, (a.shape[0], 20, 4), (a.strides[0], 0, a.strides[2])),
], ids=["crop", "stepped", "reversed", "fortran", "transposed", "repeated_pixel"])
@pytest.mark.parametrize("dtype", [np.uint8, np.float16])
def test_views_equal_contiguous_copies(pd, view, dtype):
    whole = picture(40, 57, 4, dtype)
    kept = whole.copy()
    seen = view(whole)
    assert pd.render(seen, **SETTINGS).tobytes() == pd.render(np.ascontiguousarray(seen),
                                                              **SETTINGS).tobytes()
    assert np.array_equal(whole, kept, equal_nan=True)


def test_rgba_channels_as_a_view_of_wider_pixels(pd):
    # RGB taken out of RGBA pixels: channel stride 1, pixel stride 4.
    rgba = picture(33, 45, 4, np.uint16)
    assert pd.render(rgba[..., :3], Distance=3).tobytes() == \
        pd.render(rgba[..., :3].copy(), Distance=3).tobytes()


def nan_image():
    image = np.zeros((6, 7, 4), np.float32)
    image[4, 2, 1] = np.nan
    return image


@pytest.mark.parametrize("image,error,message", [
    (np.zeros((8, 8), np.uint8), ValueError, "image has shape 8 x 8; the image takes H x W x 3"),
    (np.zeros((8, 8, 4, 1), np.uint8), ValueError, "image has shape 8 x 8 x 4 x 1;"),
    (np.zeros((8, 8, 2), np.uint8), ValueError, "image has shape 8 x 8 x 2;"),
    (np.zeros((8, 8, 5), np.uint8), ValueError, "image has shape 8 x 8 x 5;"),
    (np.zeros((0, 8, 4), np.uint8), ValueError, "image has shape 0 x 8 x 4;"),
    (np.zeros((8, 0, 3), np.float32), ValueError, "image has shape 8 x 0 x 3;"),
    (np.zeros((8, 8, 4), np.int32), TypeError, "image has samples of type int32; the image takes "
                                               "uint8, uint16, float16 or float32"),
    (np.zeros((8, 8, 4), np.float64), TypeError, "image has samples of type float64;"),
    (np.zeros((8, 8, 4), ">u2"), TypeError, "image is big-endian"),
    (np.full((5, 5, 3), np.nan, np.float32), ValueError,
     "the image holds NaN at row 0, column 0, channel 0; float images must hold numbers"),
    (nan_image(), ValueError, "the image holds NaN at row 4, column 2, channel 1"),
    (nan_image().astype(np.float16), ValueError, "the image holds NaN at row 4, column 2"),
], ids=["2d", "4d", "2ch", "5ch", "no_rows", "no_columns", "int32", "float64", "big_endian",
        "nan_filled", "one_nan", "half_nan"])
def test_bad_arrays(pd, image, error, message):
    with pytest.raises(error, match=re.escape(message)):
        pd.render(image)
    with pytest.raises(error, match=re.escape(message)):
        pd.Effect().render(image, depth=8)


def test_infinities_render(pd):
    image = np.ones((9, 9, 4), np.float32)
    image[4, 4, 0] = np.inf
    assert pd.render(image, Distance=1).shape == (9, 9, 4)


# Each value as Python gives it and as --set gives it: the reason after the
# origin is the command's word for word.
@pytest.mark.parametrize("params,set_arg", [
    (dict(Distance="far"), "Distance=far"),
    (dict(Weight_Red=5000), "Weight Red=5000"),
    (dict(Scale=5), "Scale=5"),
    (dict(Tiling="Sideways"), "Tiling=Sideways"),
    (dict(Tiling=9), "Tiling=9"),
    (dict(Anchor=(1, 2, 3)), "Anchor=1,2,3"),
    (dict(Anchor=(1e12, 0)), "Anchor=1000000000000,0"),
    (dict(Rotation=1e9), "Rotation=1000000000"),
    (dict(Distnce=3), "Distnce=3"),
])
def test_bad_values_name_what_is_allowed(pd, tmp_path, params, set_arg):
    with pytest.raises((ValueError, TypeError)) as raised:
        pd.render(np.zeros((4, 4, 3), np.uint8), **params)
    command = run_cli("render", "-o", tmp_path / "x.png", "--set", set_arg, expect=2)
    ours = str(raised.value)
    reason = ours.split(": ", 1)[1] if isinstance(raised.value, ValueError) else None
    if reason is not None:
        assert command.stderr.rstrip("\n").endswith(": " + reason), (ours, command.stderr)
    assert next(iter(params)) in ours
    assert not (tmp_path / "x.png").exists()


@pytest.mark.parametrize("options,message", [
    (dict(depth=12), "depth takes 8, 16 or 32, not '12'"),
    (dict(path="fast"), "path takes smart or plain, not 'fast'"),
    (dict(region=(5, 5, 5, 9)), "region 5,5,5,9 is empty"),
    (dict(region=(100, 100, 120, 120)), "nothing to render: --region 100,100,120,120 lies outside"),
    (dict(downsample="0/1"), "downsample"),
    (dict(threads=-1), "threads takes a whole number from 1 to 1024, or 0 for every core"),
])
def test_bad_options(pd, options, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        pd.render(np.zeros((8, 8, 4), np.uint8), **options)


def test_bad_value_types(pd):
    with pytest.raises(TypeError, match=r"Distance=\[1, 2, 3\]: a value is a number"):
        pd.render(np.zeros((4, 4, 3), np.uint8), Distance=[1, 2, 3])
    with pytest.raises(TypeError):
        pd.render("not an image")


# The pixel limit holds before anything is allocated: a broadcast array of
# zeros claims a size its few bytes do not hold.
@pytest.mark.parametrize("shape,options,message", [
    ((8193, 8192, 4), {}, "67117056 pixels, more than max_pixels=67108864"),
    ((11, 10, 3), dict(max_pixels=109), "110 pixels, more than max_pixels=109"),
])
def test_images_over_max_pixels_are_refused(pd, shape, options, message):
    image = np.broadcast_to(np.zeros((1, 1, shape[2]), np.uint8), shape)
    with pytest.raises(ValueError, match=re.escape(message)):
        pd.render(image, **options)
    with pytest.raises(ValueError, match=re.escape(message)):
        pd.Effect().render(image, **options)


def test_max_pixels_takes_a_whole_number_in_range(pd):
    image = np.zeros((10, 11, 3), np.uint8)
    assert pd.render(image, max_pixels=110).shape == (10, 11, 3)
    for bad in (0, -1, 2**40, 2.5, "many"):
        with pytest.raises(ValueError, match="max_pixels takes a whole number from 1 to 536870911"):
            pd.render(image, max_pixels=bad)


# Texts without a UTF-8 form, or with a NUL, are refused as values are.
@pytest.mark.parametrize("params,message", [
    (dict(Tiling="\udcff"), "Tiling='\\udcff': a text must be encodable as UTF-8"),
    (dict(Tiling="Rep\0eat"), "NUL"),
    (dict(Anchor=("1\udcff", 2)), "UTF-8"),
    ({"Dist\udcffance": 3}, "a parameter's name: a text must be encodable as UTF-8"),
])
def test_texts_without_utf8_or_with_nul_are_value_errors(pd, params, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        pd.render(np.zeros((4, 4, 3), np.uint8), **params)
