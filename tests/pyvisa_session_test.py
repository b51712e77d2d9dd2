#!/usr/bin/python3
"""A lab script's session through VISA (Debian's pyvisa with its pure-Python backend) against the
real program and the simulator on a pseudo-terminal.

    pyvisa_session_test.py ORVANE ORVANE_SIM

The program listens on a port of its own choosing (--listen 0) and says which on stderr, so that
parallel runs never meet. The script reads *IDN?, sets 2 V/div and 5 ms/div (the simulator's log
must show the bytes those clicks send), takes single frames, and reads the block of counts with
the preamble: its volts must be the program's own, to the last bit.
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import time

import pyvisa

ORVANE, SIM = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])


def wait_for(what, check, seconds=20.0):
    end = time.monotonic() + seconds
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("not within %.0f s: %s" % (seconds, what))
        time.sleep(0.05)


def received(log):
    """The bytes the simulator has received, in order."""
    with open(log) as f:
        return "".join(chr(int(line.split()[1], 16)) for line in f if len(line.split()) >= 2)


def as_single(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def main():
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, XDG_CONFIG_HOME=home + "/config", XDG_RUNTIME_DIR=home,
                   QT_QPA_PLATFORM="offscreen")
        os.chmod(home, 0o700)
        log = home + "/sim.log"
        sim = subprocess.Popen([SIM, "--link", home + "/config/orvane/ports/com1", "--log", log,
                                "--exit-on-stdin-eof"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, env=env)
        sim.stdout.readline()
        orvane = subprocess.Popen([ORVANE, "--port", "1", "--listen", "0"], cwd=home, env=env,
                                  stderr=subprocess.PIPE, text=True)
        try:
            port = None
            while port is None:
                line = orvane.stderr.readline()
                if not line:
                    raise AssertionError("orvane ended before it listened")
                m = re.search(r"listening on 127\.0\.0\.1 port (\d+)", line)
                port = int(m.group(1)) if m else None
            session(port, log)
        finally:
            orvane.terminate()
            orvane.wait(10)
            sim.stdin.close()
            sim.wait(10)
    print("ok")


def session(port, log):
    rm = pyvisa.ResourceManager("@py")
    scope = rm.open_resource("TCPIP0::127.0.0.1::%d::SOCKET" % port, read_termination="\n",
                             write_termination="\n", timeout=10000)
    idn = scope.query("*IDN?")
    assert re.fullmatch(r"Orvane,Orvane,-,\d+\.\d+", idn), idn

    scope.write(":STOP")
    assert scope.query(":ACQ:STAT?") == "STOP"
    # A cycle already under way when the stop came may still send its request.
    time.sleep(0.3)
    before = len(received(log))
    scope.write(":CHAN1:SCAL 2;:TIM:SCAL 5ms")
    assert scope.query("*OPC?") == "1"
    # The clicks on 2 V (CH1) and 5 ms send H and 4, and nothing else goes out.
    wait_for("the settings at the instrument", lambda: len(received(log)) >= before + 2)
    time.sleep(0.2)
    sent = received(log)[before:]
    assert sent == "H4", repr(sent)
    assert scope.query(":CHAN1:SCAL?;:TIM:SCAL?") == "2;0.005"

    # A single sweep reads what the request before it brought: sweep until a frame has come.
    count = int(scope.query(":FRAM:COUN?"))
    for _ in range(20):
        scope.write(":SINGle")
        time.sleep(0.5)
        if int(scope.query(":FRAM:COUN?")) > count:
            break
    assert int(scope.query(":FRAM:COUN?")) > count, "no frame from the single sweeps"

    for channel, volts_per_unit in ((1, 2 / 50), (2, 1 / 50)):
        scope.write(":WAV:SOUR CH%d" % channel)
        pre = scope.query(":WAV:PRE?").split(",")
        assert len(pre) == 10, pre
        points = int(pre[2])
        xinc, xorigin = float(pre[4]), float(pre[5])
        yinc, yorigin, yref = float(pre[7]), float(pre[8]), float(pre[9])
        # The frame was made at 5 ms/div and at this channel's volts/div.
        assert xinc == as_single(5e-3 / 50), xinc
        assert yinc == 2.5 * 399 / 65536 * as_single(volts_per_unit), yinc
        counts = scope.query_binary_values(":WAV:DATA?", datatype="H", is_big_endian=False)
        assert len(counts) == points, (len(counts), points)
        volts = [(c - yref) * yinc + yorigin for c in counts]
        theirs = [float(v) for v in scope.query(":WAV:VOLT?").split(",")]
        assert volts == theirs, "CH%d: the block's volts are not the program's" % channel
        assert max(counts) != min(counts), "a flat trace: no signal came"
        vpp = float(scope.query(":MEAS:VPP? CH%d" % channel))
        assert vpp == max(theirs) - min(theirs), (vpp, max(theirs) - min(theirs))
        assert xorigin == 3 * xinc
    assert scope.query(":SYST:ERR?") == '0,"No error"'
    scope.close()
    rm.close()


if __name__ == "__main__":
    main()
