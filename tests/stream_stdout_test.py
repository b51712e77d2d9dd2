#!/usr/bin/python3
"""--stream - read as a program reads a pipe: the real program against the simulator on a
pseudo-terminal, each line parsed by Python's json, frames numbered without a gap; and the
pipe, shared with the reader, blocking again once the program has ended.

    stream_stdout_test.py ORVANE ORVANE_SIM
"""

import fcntl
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
        # Our own end of the program's standard output: the same open pipe, flags and all.
        read_end, write_end = os.pipe()
        orvane = subprocess.Popen([ORVANE, "--port", "1", "--stream", "-"], cwd=home, env=env,
                                  stdout=write_end)
        lines = os.fdopen(read_end, "r")
        try:
            frames = []
            while len(frames) < 3:
                line = lines.readline()
                assert line.endswith("\n"), "the stream ended: %r" % line
                frames.append(json.loads(line))
            assert fcntl.fcntl(write_end, fcntl.F_GETFL) & os.O_NONBLOCK
        finally:
            orvane.terminate()
            status = orvane.wait(10)
            sim.stdin.close()
            sim.wait(10)
    assert status == 0, status
    # Whoever shares it (a shell's terminal) would otherwise find its writes refused.
    assert not fcntl.fcntl(write_end, fcntl.F_GETFL) & os.O_NONBLOCK
    os.close(write_end)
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
