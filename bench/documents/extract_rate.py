#!/usr/bin/env python3
"""Extraction rate of one tool over a list of files, sequentially on one core.

Usage: extract_rate.py worker PROGRAM FILE...   (the engine's extractor worker)
       extract_rate.py pdftotext FILE...
Prints one line: files, seconds, files per second, text bytes, files not read,
and the peak resident memory of the tool's processes (the largest one).
The worker is driven over its socket exactly as the engine drives it.
"""
import os
import resource
import socket
import struct
import subprocess
import sys
import time

PDF, ZIP = 1, 2


def fmt(files, seconds, text, failed):
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    print(f"files {files}  seconds {seconds:.2f}  files/s {files / seconds:.1f}  "
          f"text MB {text / 1e6:.1f}  not read {failed}  peak MiB {peak:.0f}")


def read_exact(sock, n):
    out = bytearray()
    while len(out) < n:
        piece = sock.recv(n - len(out))
        if not piece:
            raise EOFError("worker ended")
        out += piece
    return bytes(out)


def run_worker(program, files):
    parent, child = socket.socketpair()
    proc = subprocess.Popen([program, "--memory-mib", "2048"], stdin=child, stdout=child)
    child.close()
    text = failed = 0
    start = time.monotonic()
    for path in files:
        data = open(path, "rb").read()
        fmtcode = PDF if data[:1024].find(b"%PDF-") >= 0 else ZIP
        name = os.path.basename(path).encode()
        parent.sendall(b"IXRQ" + struct.pack("<IQIQ", fmtcode, 256 << 20, len(name), len(data))
                       + name + data)
        head = read_exact(parent, 28)
        outcome, _type, _flags, why, size = struct.unpack("<IIIIQ", head[4:])
        read_exact(parent, why)
        body = read_exact(parent, size)
        text += len(body)
        failed += outcome != 0
    seconds = time.monotonic() - start
    parent.close()
    proc.wait()
    fmt(len(files), seconds, text, failed)


def run_pdftotext(files):
    text = failed = 0
    start = time.monotonic()
    for path in files:
        done = subprocess.run(["pdftotext", "-q", path, "-"], stdout=subprocess.PIPE)
        text += len(done.stdout)
        failed += done.returncode != 0
    fmt(len(files), time.monotonic() - start, text, failed)


if __name__ == "__main__":
    if sys.argv[1] == "worker":
        run_worker(sys.argv[2], sys.argv[3:])
    else:
        run_pdftotext(sys.argv[2:])
