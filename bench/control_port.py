#!/usr/bin/python3
"""What the control port costs, against the real program and the simulator on a pseudo-terminal.

    bench/control_port.py ORVANE ORVANE_SIM [SECONDS]

Prints:
- the median round trip of *IDN? over 1000 queries on one connection, beside the round trip of
  the same line through a bare echo server in this script (what loopback TCP and Python cost by
  themselves);
- the acquisition's cycle, read from the times at which the simulator received each request
  "S": for SECONDS (default 20) with no client, then for as long with 8 clients polling as fast
  as they can (:WAV:DATA? and :MEAS:VPP? CH1 in turn), and how many queries those answered.
"""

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
SECONDS = float(sys.argv[3]) if len(sys.argv) > 3 else 20.0


def read_line(sock, buf):
    while b"\n" not in buf[0]:
        chunk = sock.recv(65536)
        if not chunk:
            raise EOFError
        buf[0] += chunk
    line, _, rest = buf[0].partition(b"\n")
    buf[0] = rest
    return line


def round_trips(port, n=1000):
    sock = socket.create_connection(("127.0.0.1", port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    buf = [b""]
    times = []
    for _ in range(n):
        t = time.perf_counter()
        sock.sendall(b"*IDN?\n")
        read_line(sock, buf)
        times.append(time.perf_counter() - t)
    sock.close()
    return statistics.median(times), max(times)


def echo_server():
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)

    def serve():
        conn, _ = server.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        while True:
            data = conn.recv(65536)
            if not data:
                return
            conn.sendall(b"Orvane,Orvane,-,0.1\n" * data.count(b"\n"))

    threading.Thread(target=serve, daemon=True).start()
    return server.getsockname()[1]


def requests_since(log, start):
    """The simulator's time stamps of each S received after `start` seconds."""
    times = []
    with open(log) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 2 and int(fields[1], 16) == ord("S") and float(fields[0]) >= start:
                times.append(float(fields[0]))
    return times


def cycle_figures(times):
    gaps = [b - a for a, b in zip(times, times[1:])]
    if not gaps:
        return "no cycles"
    return "%d cycles, mean %.1f ms, median %.1f ms, max %.1f ms, stdev %.2f ms" % (
        len(gaps), 1000 * statistics.mean(gaps), 1000 * statistics.median(gaps),
        1000 * max(gaps), 1000 * (statistics.stdev(gaps) if len(gaps) > 1 else 0))


def sim_clock(log):
    with open(log) as f:
        last = [line for line in f if line.strip()]
    return float(last[-1].split()[0]) if last else 0.0


def main():
    with tempfile.TemporaryDirectory() as home:
        os.chmod(home, 0o700)
        env = dict(os.environ, XDG_CONFIG_HOME=home + "/config", XDG_RUNTIME_DIR=home,
                   QT_QPA_PLATFORM="offscreen")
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
                m = re.search(r"port (\d+)", orvane.stderr.readline())
                port = int(m.group(1)) if m else None
            time.sleep(2)
            idn = round_trips(port)
            echo = round_trips(echo_server())
            print("*IDN? round trip over 1000: median %.3f ms (max %.3f ms); bare echo server: "
                  "median %.3f ms (max %.3f ms)" % (idn[0] * 1e3, idn[1] * 1e3, echo[0] * 1e3,
                                                    echo[1] * 1e3))

            start = sim_clock(log)
            time.sleep(SECONDS)
            alone = requests_since(log, start)
            print("cycle, no client:         " + cycle_figures(alone))

            stop = threading.Event()
            answered = [0] * 8

            def poll(i):
                sock = socket.create_connection(("127.0.0.1", port))
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                buf = [b""]
                while not stop.is_set():
                    sock.sendall(b":WAV:DATA?;:MEAS:VPP? CH1\n")
                    # The block's bytes may hold LFs: read its length first.
                    while len(buf[0]) < 2:
                        buf[0] += sock.recv(65536)
                    digits = int(buf[0][1:2])
                    while len(buf[0]) < 2 + digits:
                        buf[0] += sock.recv(65536)
                    length = int(buf[0][2:2 + digits] or b"0")
                    while len(buf[0]) < 2 + digits + length:
                        buf[0] += sock.recv(65536)
                    buf[0] = buf[0][2 + digits + length:]
                    read_line(sock, buf)
                    answered[i] += 1
                sock.close()

            threads = [threading.Thread(target=poll, args=(i,)) for i in range(8)]
            start = sim_clock(log)
            for t in threads:
                t.start()
            time.sleep(SECONDS)
            stop.set()
            for t in threads:
                t.join()
            polled = requests_since(log, start)
            print("cycle, 8 clients polling: " + cycle_figures(polled))
            print("the 8 clients: %d answers in %.0f s (%.0f a second)" % (
                sum(answered), SECONDS, sum(answered) / SECONDS))
        finally:
            orvane.terminate()
            orvane.wait(10)
            sim.stdin.close()
            sim.wait(10)


if __name__ == "__main__":
    main()
