#!/usr/bin/python3
"""--stream - read as a program reads a pipe: the real program against the simulator on a
pseudo-terminal, each line parsed by Python's json, frames numbered without a gap.

    stream_stdout_test.py ORVANE ORVANE_SIM
"""

import json
import os
import subprocess
import sys
import tempfile

ORVANE, SIM = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
KEYS = ["time"] + ["ch%d_%s" % (c, k) for c in (1, 2)
                   for k in ("vpp", "max", "min", "mean", "rms", "freq", "period", "duty")]
KEYS += ["ch1_clipped", "ch2_clipped", "frame", "ch1", "ch2"]


def main():
    with tempfile.TemporaryDirectory() as home:
        os.chmod(home, 0o700)
        env = dict(os.environ, XDG_CONFIG_HOME=home + "/config", XDG_RUNTIME_DIR=home,
                   QT_QPA_PLATFORM="offscreen")
        sim = subprocess.Popen([SIM, "--link", home + "/config/orvane/ports/com1",
                                "--exit-on-stdin-eof"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, env=env)
        sim.stdout.readline()
        orvane = subprocess.Popen([ORVANE, "--port", "1", "--stream", "-"], cwd=home, env=env,
                                  stdout=subprocess.PIPE, text=True)
        try:
            frames = []
            while len(frames) < 3:
                line = orvane.stdout.readline()
                assert line.endswith("\n"), "the stream ended: %r" % line
                frames.append(json.loads(line))
        finally:
            orvane.terminate()
            orvane.wait(10)
            sim.stdin.close()
            sim.wait(10)
    assert [f["frame"] for f in frames] == [1, 2, 3], [f["frame"] for f in frames]
    for f in frames:
        assert list(f) == KEYS, list(f)
        assert len(f["ch1"]) == len(f["ch2"]) == 509
        assert f["time"].endswith("Z")
        # The simulator's sine is drawn: its extremes are the line's own.
        assert abs(f["ch1_vpp"] - (max(f["ch1"]) - min(f["ch1"]))) <= 1e-5 * f["ch1_vpp"]
    print("ok")


if __name__ == "__main__":
    main()
