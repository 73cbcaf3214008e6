#!/usr/bin/env python3
"""The preview against hostile clients, with the figures they cost it.

hostile_probe.py PRISMDRIFTER [BIG_SIDE]

Starts `PRISMDRIFTER preview` on 127.0.0.1 and measures, one probe after
the other: its resident memory under a header flood (4 parallel requests of
50,000 header lines of 4 KB, no token), the page's answer times while 14
connections each send a header line every 3 s, what a second preview on the
same port does, and its resident memory while 12 readers stall on /source of
a BIG_SIDE x BIG_SIDE picture (default 8192). Loopback only; every client is
bounded in count and time.
"""
import os
import re
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def start(command, args):
    process = subprocess.Popen([command, "preview", *args], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    match = re.match(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})", line)
    if not match:
        process.kill()
        sys.exit(f"no address from the preview: {line!r} {process.stderr.read()}")
    return process, int(match.group(1)), match.group(2)


def stop(process):
    process.send_signal(signal.SIGINT)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def request(port, target, token, timeout=10.0):
    """Seconds to a whole answer and its status (0: none in time)."""
    started = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        joiner = "&" if "?" in target else "?"
        s.sendall(f"GET {target}{joiner}token={token} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                  "Connection: close\r\n\r\n".encode())
        data = b""
        try:
            while True:
                chunk = s.recv(1 << 20)
                if not chunk:
                    break
                data += chunk
        except (socket.timeout, ConnectionError):
            return time.monotonic() - started, 0
    status = int(data.split(b" ", 2)[1]) if data.startswith(b"HTTP/1.1 ") else 0
    return time.monotonic() - started, status


class Sampler:
    """The largest resident memory of `pid`, sampled every 20 ms."""

    def __init__(self, pid):
        self.pid, self.peak, self.running = pid, 0.0, True
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        while self.running:
            self.peak = max(self.peak, rss_mib(self.pid))
            time.sleep(0.02)

    def stop(self):
        self.running = False
        self.thread.join()
        return self.peak


def header_flood(command):
    process, port, token = start(command, [])
    time.sleep(0.5)
    before = rss_mib(process.pid)
    sampler = Sampler(process.pid)
    line = b"X-Flood: " + b"a" * 4086 + b"\r\n"
    outcomes = []

    def flood():
        sent, answer = 0, b""
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
                s.sendall(f"GET /describe HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n".encode())
                for _ in range(50000):
                    s.sendall(line)
                    sent += len(line)
                s.sendall(b"\r\n")
                answer = s.recv(200)
        except (ConnectionError, socket.timeout, OSError) as error:
            answer = answer or str(error).encode()
        outcomes.append((sent, answer.split(b"\r\n")[0]))

    threads = [threading.Thread(target=flood) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(60)
    time.sleep(0.5)
    peak, after = sampler.stop(), rss_mib(process.pid)
    stop(process)
    print(f"header flood: resident {before:.0f} MiB before, {peak:.0f} MiB at most, "
          f"{after:.0f} MiB after")
    for sent, answer in outcomes:
        print(f"  a flooding client sent {sent / 1e6:.1f} MB and got {answer.decode(errors='replace')!r}")


def slow_clients(command):
    process, port, token = start(command, [])
    sockets = []
    for _ in range(14):
        s = socket.create_connection(("127.0.0.1", port), timeout=5)
        s.sendall(b"GET /describe HTTP/1.1\r\n")
        sockets.append(s)
    stop_at = time.monotonic() + 20
    done = threading.Event()

    def trickle():
        round_number = 0
        while not done.wait(3):
            for s in sockets:
                try:
                    s.sendall(f"X-Slow-{round_number}: 1\r\n".encode())
                except OSError:
                    pass
            round_number += 1

    thread = threading.Thread(target=trickle)
    thread.start()
    times, statuses = [], []
    while time.monotonic() < stop_at:
        for target in ("/describe", "/render?proxy=4"):
            seconds, status = request(port, target, token, timeout=5)
            times.append(seconds)
            statuses.append(status)
        time.sleep(0.5)
    done.set()
    thread.join()
    for s in sockets:
        s.close()
    stop(process)
    answered = sum(status == 200 for status in statuses)
    print(f"slow clients (14, a line every 3 s, 20 s): {answered} of {len(statuses)} page requests "
          f"answered 200; answer time median {statistics.median(times) * 1000:.1f} ms, "
          f"largest {max(times) * 1000:.1f} ms")


def second_server(command):
    process, port, token = start(command, [])
    started = time.monotonic()
    second = subprocess.Popen([command, "preview", "--port", str(port)], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    try:
        second.wait(timeout=10)
        ended = f"exit {second.returncode} after {time.monotonic() - started:.2f} s"
    except subprocess.TimeoutExpired:
        ended = "still running after 10 s"
    statuses = [request(port, "/describe", token)[1] for _ in range(20)]
    if second.returncode is None:
        stop(second)
    out, err = second.communicate()
    stop(process)
    print(f"second preview on port {port}: {ended}, stderr {err.strip()!r}, stdout "
          f"{out.strip()[:60]!r}; the first answered {statuses.count(200)} of 20 requests 200")


def stalled_source(command, side):
    with tempfile.TemporaryDirectory() as scratch:
        picture = os.path.join(scratch, "big.ppm")
        with open(picture, "wb") as out:
            out.write(f"P6\n{side} {side}\n255\n".encode())
            row = bytes(range(256)) * (side * 3 // 256) + bytes(side * 3 % 256)
            for _ in range(side):
                out.write(row)
        process, port, token = start(command, [picture])
        time.sleep(0.5)
        before = rss_mib(process.pid)
        sampler = Sampler(process.pid)
        stalled, statuses = [], []
        for _ in range(12):
            s = socket.socket()
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
            s.settimeout(5)
            s.connect(("127.0.0.1", port))
            s.sendall(f"GET /source?token={token} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
            stalled.append(s)
        time.sleep(10)
        held = rss_mib(process.pid)
        statuses = [request(port, "/render?proxy=16", token, timeout=30)[1] for _ in range(3)]
        for s in stalled:
            s.close()
        time.sleep(2)
        after_close = rss_mib(process.pid)
        retry = request(port, "/render?proxy=16", token, timeout=60)[1]
        peak = sampler.stop()
        stop(process)
    print(f"12 stalled /source of {side}x{side}: resident {before:.0f} MiB before, {held:.0f} MiB "
          f"while they stall (at most {peak:.0f} MiB), {after_close:.0f} MiB once they left; "
          f"renders meanwhile {statuses}, after {retry}")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    command = sys.argv[1]
    side = int(sys.argv[2]) if len(sys.argv) > 2 else 8192
    header_flood(command)
    slow_clients(command)
    second_server(command)
    stalled_source(command, side)


if __name__ == "__main__":
    main()
