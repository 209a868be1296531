#!/usr/bin/env python3
"""Load driver of bench/dataserver/http_bench.sh: one attack on a data server on 127.0.0.1 while a good
client fetches a data file in a loop, then one JSON line with what the good client saw.

  flood.py PORT slowloris N SECONDS   N connections, each sends a header byte every 10 s (reopened when cut)
  flood.py PORT idle N SECONDS        N connections opened and left idle (reopened when closed)
  flood.py PORT body MB               one GET carrying a body of MB megabytes, sent as fast as it is taken
  flood.py PORT none SECONDS          the good client alone

The good client sends one request per connection every 100 ms ("Connection: close"); a request that takes
longer than 10 s, or gets no complete 200, counts as failed."""
import json
import select
import socket
import sys
import threading
import time

PATH = "/plimbo/plimbo_eng.txt"
GOOD_TIMEOUT = 10.0


def good_client(port, stop, results):
    while not stop.is_set():
        began = time.monotonic()
        ok = False
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=GOOD_TIMEOUT) as s:
                s.settimeout(GOOD_TIMEOUT)
                s.sendall(f"GET {PATH} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n".encode())
                data = b""
                while time.monotonic() - began < GOOD_TIMEOUT:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    data += chunk
                head, _, body = data.partition(b"\r\n\r\n")
                length = 0
                for line in head.split(b"\r\n"):
                    if line.lower().startswith(b"content-length:"):
                        length = int(line.split(b":")[1])
                ok = head.startswith(b"HTTP/1.1 200") and length > 0 and len(body) == length
        except OSError:
            ok = False
        elapsed = time.monotonic() - began
        results.append((ok and elapsed <= GOOD_TIMEOUT, elapsed))
        stop.wait(0.1)


def open_connection(port):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setblocking(False)
    s.connect_ex(("127.0.0.1", port))  # not waited for: a full backlog must not hold the attacker
    return s


def flood(port, mode, count, seconds):
    conns = [open_connection(port) for _ in range(count)]
    started = [False] * count
    end = time.monotonic() + seconds
    next_byte = time.monotonic()
    reopened = 0
    while time.monotonic() < end:
        # Closed by the server: opened again, as an attacker would.
        poller = select.poll()
        index = {}
        for i, s in enumerate(conns):
            poller.register(s, select.POLLIN)
            index[s.fileno()] = i
        for fd, _ in poller.poll(0):
            i = index[fd]
            s = conns[i]
            try:
                closed = s.recv(4096) == b""
            except BlockingIOError:
                closed = False
            except OSError:
                closed = True
            if closed:
                s.close()
                conns[i] = open_connection(port)
                started[i] = False
                reopened += 1
        if mode == "slowloris" and time.monotonic() >= next_byte:
            next_byte = time.monotonic() + 10
            for i, s in enumerate(conns):
                try:
                    s.send(b"GET / HTTP/1.1\r\nX-a: " if not started[i] else b"a")
                    started[i] = True
                except OSError:
                    pass
        time.sleep(0.2)
    for s in conns:
        s.close()
    return reopened


def body(port, megabytes):
    began = time.monotonic()
    sent = 0
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=60) as s:
            s.sendall(f"GET {PATH} HTTP/1.1\r\nHost: x\r\nContent-Length: {megabytes << 20}\r\n\r\n".encode())
            chunk = b"x" * (1 << 20)
            for _ in range(megabytes):
                s.sendall(chunk)
                sent += 1
            s.recv(100)
    except OSError:
        pass
    return sent, time.monotonic() - began


def main():
    port, mode = int(sys.argv[1]), sys.argv[2]
    stop = threading.Event()
    results = []
    client = threading.Thread(target=good_client, args=(port, stop, results))
    client.start()
    extra = {}
    if mode in ("slowloris", "idle"):
        extra["reopened"] = flood(port, mode, int(sys.argv[3]), float(sys.argv[4]))
    elif mode == "body":
        sent, took = body(port, int(sys.argv[3]))
        extra["body_mb_sent"] = sent
        time.sleep(1)
    else:
        time.sleep(float(sys.argv[3]))
    stop.set()
    client.join()
    times = [t for _, t in results]
    print(json.dumps({
        "good": sum(1 for ok, _ in results if ok),
        "failed": sum(1 for ok, _ in results if not ok),
        "slowest_ms": round(max(times) * 1000, 1) if times else None,
        **extra,
    }))


if __name__ == "__main__":
    main()
