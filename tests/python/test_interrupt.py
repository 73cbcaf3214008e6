"""Ctrl-C during a render: the render is aborted, KeyboardInterrupt raised,
nothing returned, and the effect renders as before afterwards."""

import os
import signal
import threading
import time

import numpy as np
import pytest

from conftest import picture


@pytest.fixture
def default_sigint():
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    yield
    signal.signal(signal.SIGINT, previous)


@pytest.mark.parametrize("shared", [True, False], ids=["module_render", "effect"])
def test_ctrl_c_aborts_the_render(pd, default_sigint, shared):
    effect = pd.Effect(Rotation=7, Scale=130)

    def render(image, **options):
        if shared:
            return pd.render(image, Rotation=7, Scale=130, threads=1, **options)
        return effect.render(image, threads=1, **options)

    small = picture(40, 60, 4, np.uint16)
    before = render(small)
    # One thread, so that the whole render takes long enough to be told from
    # an aborted one on any machine.
    large = np.random.default_rng(3).integers(0, 256, (5120, 4096, 4), dtype=np.uint8)
    start = time.monotonic()
    render(large)
    whole = time.monotonic() - start

    timer = threading.Timer(whole / 10, os.kill, (os.getpid(), signal.SIGINT))
    result = None
    start = time.monotonic()
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        result = render(large)
    interrupted = time.monotonic() - start
    timer.join()
    assert result is None
    # Stopped soon after the signal, not at the end of the render (which a
    # second render, its memory already mapped, reaches in about 0.65 of
    # the first one's time).
    assert interrupted < whole * 0.5, (interrupted, whole)
    assert render(small).tobytes() == before.tobytes()
