#!/usr/bin/python3
"""What the frame stream costs its readers, against the real program and the simulator.

    bench/frame_stream.py ORVANE ORVANE_SIM [SECONDS [KEEP_DIR]]

Three readers take every line of --stream for SECONDS (default 600) while a fourth connects with
a small receive buffer and never reads; beside them a control connection (--listen) takes the
same lines after :STREam ON, and another asks for them with a small buffer and never reads.
Prints, for each reader, the frames it got and any gap in their numbers, and its delay (from the
frame's arrival time in the line to the line's receipt) before and after the first of the two
that never read was dropped; when each was, as the program's standard error told it; and the
acquisition's cycle from the times at which the simulator received each "S".
The program's and the simulator's standard error (each line of the program's stamped with the
time it was read) and the simulator's log of bytes are kept in KEEP_DIR (default: the current
directory) as frame_stream.orvane.err, frame_stream.sim.err and frame_stream.sim.log, so a
stall can be told apart afterwards from a lost port or a dialog.
"""

import datetime
import json
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ORVANE, SIM = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
SECONDS = float(sys.argv[3]) if len(sys.argv) > 3 else 600.0
KEEP = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else os.getcwd()


def reader(port, got, stop, command=None):
    sock = socket.create_connection(("127.0.0.1", port))
    if command:
        sock.sendall(command)
    f = sock.makefile("rb")
    while not stop.is_set():
        line = f.readline()
        if not line:
            return
        if not line.startswith(b"{"):
            continue
        o = json.loads(line)
        arrived = datetime.datetime.fromisoformat(o["time"].replace("Z", "+00:00")).timestamp()
        got.append((o["frame"], time.time(), time.time() - arrived))


def main():
    with tempfile.TemporaryDirectory() as home:
        os.chmod(home, 0o700)
        env = dict(os.environ, XDG_CONFIG_HOME=home + "/config", XDG_RUNTIME_DIR=home,
                   QT_QPA_PLATFORM="offscreen")
        log = os.path.join(KEEP, "frame_stream.sim.log")
        sim_err = open(os.path.join(KEEP, "frame_stream.sim.err"), "w")
        orvane_err = open(os.path.join(KEEP, "frame_stream.orvane.err"), "w", buffering=1)
        sim = subprocess.Popen([SIM, "--link", home + "/config/orvane/ports/com1", "--log", log,
                                "--exit-on-stdin-eof"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=sim_err, env=env)
        sim.stdout.readline()
        orvane = subprocess.Popen([ORVANE, "--port", "1", "--stream", "0", "--listen", "0"],
                                  cwd=home, env=env, stderr=subprocess.PIPE, text=True)
        port = control = None
        while port is None or control is None:
            line = orvane.stderr.readline()
            if not line:
                sys.exit("the program ended before it streamed")
            orvane_err.write("%.3f %s" % (time.time(), line))
            m = re.search(r"(streaming|listening) on .* port (\d+)", line)
            if m and m.group(1) == "streaming":
                port = int(m.group(2))
            elif m:
                control = int(m.group(2))
        dropped_at = []

        def watch_stderr():
            for line in orvane.stderr:
                orvane_err.write("%.3f %s" % (time.time(), line))
                if "dropped" in line:
                    dropped_at.append((time.time(), line.strip()))

        threading.Thread(target=watch_stderr, daemon=True).start()
        stop = threading.Event()
        got = [[], [], [], []]
        threads = [threading.Thread(target=reader, args=(port, g, stop), daemon=True)
                   for g in got[:3]]
        threads.append(threading.Thread(target=reader, args=(control, got[3], stop,
                                                             b":STREam ON\n"), daemon=True))
        for t in threads:
            t.start()
        stuck = socket.socket()
        stuck.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        stuck.connect(("127.0.0.1", port))
        # And one on the control port that asks for the lines and never reads them.
        stuck_control = socket.socket()
        stuck_control.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        stuck_control.connect(("127.0.0.1", control))
        stuck_control.sendall(b":STREam ON\n")
        # A process that ends early stops the requests as surely as a stall would: say which.
        began = time.time()
        ended = {}
        while time.time() - began < SECONDS:
            time.sleep(min(1.0, max(0.0, SECONDS - (time.time() - began))))
            for name, p in (("the program", orvane), ("the simulator", sim)):
                if name not in ended and p.poll() is not None:
                    ended[name] = (time.time() - began, p.returncode)
        stop.set()
        orvane.terminate()
        orvane.wait(10)
        sim.stdin.close()
        sim.wait(10)
        s_times = []
        with open(log) as f:
            for line in f:
                fields = line.split()
                if len(fields) >= 2 and int(fields[1], 16) == ord("S"):
                    s_times.append(float(fields[0]))
    gaps = [b - a for a, b in zip(s_times, s_times[1:])]
    for name, (at, status) in ended.items():
        print("%s ended before the run did, %.0f s in, status %s" % (name, at, status))
    # The readers' delays are split at the first drop.
    drop = dropped_at[0][0] if dropped_at else None
    print("ran %.0f s; %d of the 2 connections that never read dropped" % (SECONDS,
                                                                        len(dropped_at)))
    first = min((g[0][1] for g in got if g), default=None)
    for at, line in dropped_at:
        print("  %.0f s after the stream began: %s" % (at - first, line))
    for i, g in enumerate(got):
        numbers = [n for n, _, _ in g]
        missing = sorted(set(range(numbers[0], numbers[-1] + 1)) - set(numbers)) if numbers else []
        before = [d for _, t, d in g if drop is None or t < drop]
        after = [d for _, t, d in g if drop is not None and t >= drop]
        print("%s: %d frames (%d to %d), %d missing; delay median %.2f ms before the drop, "
              "%s after" % ("reader %d" % (i + 1) if i < 3 else "control connection streaming",
                            len(numbers), numbers[0] if numbers else 0,
                            numbers[-1] if numbers else 0, len(missing),
                            1000 * statistics.median(before) if before else float("nan"),
                            "%.2f ms" % (1000 * statistics.median(after)) if after else "-"))
    if gaps:
        print("cycle: %d, mean %.1f ms, max %.1f ms, stdev %.2f ms" % (
            len(gaps), 1000 * statistics.mean(gaps), 1000 * max(gaps),
            1000 * statistics.stdev(gaps)))
        longest = max(range(len(gaps)), key=lambda i: gaps[i])
        print("longest pause between requests: %.1f s, after request %d at %.0f s; the requests "
              "spanned %.0f s of the %.0f s run" % (gaps[longest], longest + 1, s_times[longest],
                                                    s_times[-1] - s_times[0], SECONDS))


if __name__ == "__main__":
    main()
