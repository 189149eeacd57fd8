"""How long qv lsp takes from a document's text to its diagnostics, for a
program of 100,000 lines: the time from sending didOpen (and then a
didChange of the whole text) to receiving publishDiagnostics, as an
editor waits for it. The target is 1 s each.

Usage: lsp_diagnostics.py QV [--lines N] [--repetitions N] [--strict]"""

import argparse
import json
import subprocess
import sys
import time

parser = argparse.ArgumentParser()
parser.add_argument("qv")
parser.add_argument("--lines", type=int, default=100000)
parser.add_argument("--repetitions", type=int, default=5)
parser.add_argument("--strict", action="store_true", help="exit 1 when the median passes 1 s")
args = parser.parse_args()
TARGET = 1.0


def program(lines, variant):
    """A program of about `lines` lines: loops, IFs, assignments, commands,
    comments, and a warning every 1000 lines."""
    out = ["# generated for the language server's benchmark", "DIMI4 A(10)", "BEGIN", f"V = {variant}"]
    k = 0
    while len(out) < lines - 1:
        k += 1
        out += [
            f"# part {k}",
            f"I{k % 50} = 0",
            f"WHILE (I{k % 50} < 3) DO",
            f"  I{k % 50} = I{k % 50} + 1",
            f"  IF (I{k % 50} {'!=' if k % 200 == 0 else '='} 2) THEN",
            f"    RUN 'step {k}'",
            "  ENDIF",
            "ENDDO",
            f"A(3) = A(3) + {k} * (2 - 1)",
        ]
    out.append("END")
    return "\n".join(out) + "\n"


p = subprocess.Popen([args.qv, "lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)


def send(message):
    body = json.dumps(message).encode()
    p.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    p.stdin.flush()


def read():
    length = None
    while True:
        line = p.stdout.readline()
        if line in (b"\r\n", b""):
            break
        name, _, value = line.decode().partition(":")
        if name.lower() == "content-length":
            length = int(value)
    return json.loads(p.stdout.read(length))


def wait_for_diagnostics():
    while True:
        m = read()
        if m.get("method") == "textDocument/publishDiagnostics":
            return m["params"]["diagnostics"]


send({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}})
read()
uri = "file:///bench/large.qv"
texts = [program(args.lines, v) for v in range(2)]
timings = {"open": [], "change": []}
count = 0
for r in range(args.repetitions):
    started = time.perf_counter()
    send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
          "params": {"textDocument": {"uri": uri, "languageId": "qv", "version": 1, "text": texts[0]}}})
    count = len(wait_for_diagnostics())
    timings["open"].append(time.perf_counter() - started)
    started = time.perf_counter()
    send({"jsonrpc": "2.0", "method": "textDocument/didChange",
          "params": {"textDocument": {"uri": uri, "version": 2}, "contentChanges": [{"text": texts[1]}]}})
    wait_for_diagnostics()
    timings["change"].append(time.perf_counter() - started)
send({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})
read()
send({"jsonrpc": "2.0", "method": "exit"})
p.wait(timeout=30)

lines = texts[0].count("\n")
print(f"qv lsp diagnostics of a {lines}-line document ({len(texts[0])} bytes, {count} diagnostics), "
      f"median of {args.repetitions}:")
late = False
for what, t in timings.items():
    median = sorted(t)[len(t) // 2]
    late = late or median > TARGET
    print(f"  {what:7s} {median * 1000:8.1f} ms   (best {min(t) * 1000:.1f} ms, target {TARGET * 1000:.0f} ms)")
sys.exit(1 if late and args.strict else 0)
