"""qv lsp driven as an editor drives it, over pipes: a whole session
(initialize, open, change, hover, completion, symbols, formatting,
definition, save, close, shutdown, exit), then what a broken client or a
broken byte stream gets: the protocol's errors, and never a crash or hang.

Usage: lsp_session_test.py QV SCRATCH_DIR"""

import json
import os
import pathlib
import subprocess
import sys
import threading

QV, SCRATCH = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
SCRATCH.mkdir(parents=True, exist_ok=True)
failures = []


def expect(what, condition, detail=""):
    if not condition:
        failures.append(f"{what}: {detail}")


class Client:
    def __init__(self, *args):
        self.p = subprocess.Popen([str(QV), "lsp", *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.next_id = 0
        self.notes = []
        # Nothing the server does may take longer than this.
        self.timer = threading.Timer(60, self.p.kill)
        self.timer.start()

    def raw(self, data):
        self.p.stdin.write(data)
        self.p.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode()
        self.raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def read(self):
        length = None
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise EOFError("the server closed its output")
            if line in (b"\r\n", b"\n"):
                break
            name, _, value = line.decode().partition(":")
            if name.lower() == "content-length":
                length = int(value)
        return json.loads(self.p.stdout.read(length))

    def request(self, method, params=None):
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params or {}})
        return self.answer(self.next_id)

    def answer(self, id):
        while True:
            m = self.read()
            if m.get("id") == id and "method" not in m:
                return m
            self.notes.append(m)

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def diagnostics(self, uri):
        """The next diagnostics published for uri."""
        while True:
            m = self.notes.pop(0) if self.notes else self.read()
            if m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri:
                return m["params"]["diagnostics"]

    def finish(self):
        code = self.p.wait(timeout=30)
        self.timer.cancel()
        return code


folder = SCRATCH / "project"
folder.mkdir(exist_ok=True)
uri = (folder / "count.qv").as_uri()
doc = {"uri": uri}

# ---- A whole session ---------------------------------------------------
c = Client()
init = c.request("initialize", {"processId": None, "rootUri": folder.as_uri(),
                                "capabilities": {"textDocument": {"completion": {"completionItem": {"snippetSupport": True}}}}})
caps = init["result"]["capabilities"]
for feature in ["hoverProvider", "completionProvider", "documentSymbolProvider", "documentFormattingProvider", "definitionProvider"]:
    expect(f"initialize offers {feature}", feature in caps, caps)
expect("full document sync", caps["textDocumentSync"]["change"] == 1, caps)
c.notify("initialized", {})

faulty = "BEGIN\nI = 0\nIF (I != 3) THEN\n  RUN 'x'\nENDIF\nWHILE (I < 3) DO\nI = I + 1\n"
c.notify("textDocument/didOpen", {"textDocument": {**doc, "languageId": "qv", "version": 1, "text": faulty}})
found = c.diagnostics(uri)
by_code = {d.get("code"): d for d in found}
warning = by_code.get("condition-operator")
expect("the warning under '!='", warning and warning["severity"] == 2 and warning["range"]["start"] == {"line": 2, "character": 6}, found)
errors = [d for d in found if d["severity"] == 1]
expect("one error: a block left open", len(errors) == 1 and "status 29" in errors[0]["message"], found)

text = "# count\nDIMI4 N(3)\nbegin\nI = 0\nwhile (i<3) do\nI = I + 1\nif (I = 2) then\nRUN 'say two'\nendif\nenddo\nTOTAL := I\nEND\n"
c.notify("textDocument/didChange", {"textDocument": {**doc, "version": 2}, "contentChanges": [{"text": text}]})
expect("no diagnostics once the program is whole", c.diagnostics(uri) == [])

hovers = [
    ({"line": 4, "character": 2}, "run the body as long as the condition holds"),
    ({"line": 1, "character": 1}, "declare an integer array"),
    ({"line": 5, "character": 0}, "integer scalar, first assigned on line 4"),
    ({"line": 10, "character": 2}, "outside every block"),
    ({"line": 1, "character": 6}, "integer array of 3 elements"),
    ({"line": 3, "character": 2}, "assignment in the current block"),
    ({"line": 10, "character": 7}, "assignment outside every block"),
    ({"line": 0, "character": 3}, "comment"),
]
for position, words in hovers:
    r = c.request("textDocument/hover", {"textDocument": doc, "position": position})["result"]
    expect(f"hover at {position}", r and words in r["contents"]["value"], r)
expect("no hover on a blank", c.request("textDocument/hover", {"textDocument": doc, "position": {"line": 3, "character": 40}})["result"] is None)

# A scalar's type, from the first value assigned when it names no variable.
typed = {"uri": (folder / "types.qv").as_uri()}
c.notify("textDocument/didOpen", {"textDocument": {**typed, "languageId": "qv", "version": 1,
                                                  "text": "BEGIN\nD = 1.5D0\nS = 'a b'\nC = (1,-2)\nR = 2.5 * 2\nK = D\nEND\n"}})
c.diagnostics(typed["uri"])
for line, words in [(1, "double scalar"), (2, "character scalar"), (3, "complex scalar"), (4, "real scalar"),
                    (5, "scalar, first assigned on line 6; it takes the type")]:
    r = c.request("textDocument/hover", {"textDocument": typed, "position": {"line": line, "character": 0}})["result"]
    expect(f"the type of the scalar on line {line + 1}", r and words in r["contents"]["value"], r)

items = c.request("textDocument/completion", {"textDocument": doc, "position": {"line": 5, "character": 0}})["result"]["items"]
labels = {i["label"]: i for i in items}
for label in ["IF ... ENDIF", "WHILE ... ENDDO", "BEGIN ... END", "DIMI4", "DIMCH", "ENDIF", "RUN", "I", "TOTAL", "N"]:
    expect(f"completion offers {label}", label in labels, sorted(labels))
expect("snippets as the client takes them", labels["IF ... ENDIF"].get("insertTextFormat") == 2, labels["IF ... ENDIF"])

symbols = c.request("textDocument/documentSymbol", {"textDocument": doc})["result"]
names = [s["name"] for s in symbols]
expect("the outline: the array, the global, the block", names == ["N", "TOTAL", "BEGIN"], names)
block = symbols[-1]
inner = [s["name"] for s in block["children"]]
expect("the block makes I and holds the loop", inner == ["I", "WHILE (i < 3)"], inner)
loop = block["children"][1]
expect("the loop holds the IF", [s["name"] for s in loop["children"]] == ["IF (I = 2)"], loop)
expect("the block's range ends at its END", block["range"]["end"]["line"] == 11, block["range"])

edits = c.request("textDocument/formatting", {"textDocument": doc, "options": {"tabSize": 2, "insertSpaces": True}})["result"]
expect("formatting gives the whole text once", len(edits) == 1, edits)
formatted = edits[0]["newText"]
expect("formatted as qv fmt does", formatted == subprocess.run([str(QV), "fmt", "-"], input=text.encode(), capture_output=True).stdout.decode(), formatted)
expect("keywords upper case, bodies indented", "WHILE (i < 3) DO\n  I = I + 1\n  IF (I = 2) THEN\n    RUN 'say two'\n" in formatted, formatted)
c.notify("textDocument/didChange", {"textDocument": {**doc, "version": 3}, "contentChanges": [{"text": formatted}]})
c.diagnostics(uri)
expect("a formatted text needs no edits", c.request("textDocument/formatting", {"textDocument": doc, "options": {}})["result"] == [])

where = c.request("textDocument/definition", {"textDocument": doc, "position": {"line": 10, "character": 9}})["result"]
expect("definition: I's first assignment", where and where["range"]["start"] == {"line": 3, "character": 0}, where)

c.notify("textDocument/didChange", {"textDocument": {**doc, "version": 4}, "contentChanges": [{"text": "BEGIN\nIF (I = 1) THEN\nX = 1\nEND\n"}]})
found = c.diagnostics(uri)
related = found[0].get("relatedInformation", []) if found else []
expect("the unclosed IF, with a note at its END", len(found) == 1 and found[0]["range"]["start"]["line"] == 1 and
       related and related[0]["location"]["range"]["start"]["line"] == 3, found)
c.notify("textDocument/didSave", {"textDocument": doc, "text": "BEGIN\nEND\nX = 1\n"})
expect("diagnostics on save", any("status 45" in d["message"] for d in c.diagnostics(uri)))
c.notify("textDocument/didClose", {"textDocument": doc})
expect("closing clears the diagnostics", c.diagnostics(uri) == [])
r = c.request("textDocument/hover", {"textDocument": doc, "position": {"line": 0, "character": 0}})
expect("a closed document is no document", "error" in r, r)

expect("shutdown", c.request("shutdown")["result"] is None)
r = c.request("textDocument/hover", {"textDocument": doc, "position": {"line": 0, "character": 0}})
expect("no request after shutdown", r.get("error", {}).get("code") == -32600, r)
c.notify("exit", {})
expect("exit after shutdown is 0", c.finish() == 0)

# ---- A store named beside the program --------------------------------------
store = folder / "vars.qvs"
program = folder / "make.qv"
program.write_text("BEGIN\nCOUNT := 41 + 1\nEND\n")
subprocess.run([str(QV), "run", "--store", str(store), str(program)], check=True, capture_output=True)
(folder / "qv-lsp.json").write_text(json.dumps({"store": "vars.qvs"}))
c = Client()
c.request("initialize", {"capabilities": {}})
c.notify("textDocument/didOpen", {"textDocument": {**doc, "languageId": "qv", "version": 1, "text": "BEGIN\nX = COUNT\nEND\n"}})
c.diagnostics(uri)
r = c.request("textDocument/hover", {"textDocument": doc, "position": {"line": 1, "character": 5}})["result"]
expect("hover gives the store's value", r and "COUNT = 42" in r["contents"]["value"], r)
items = c.request("textDocument/completion", {"textDocument": doc, "position": {"line": 1, "character": 0}})["result"]["items"]
expect("completion offers the store's names", any(i["label"] == "COUNT" and "store" in i.get("detail", "") for i in items), items)
(folder / "qv-lsp.json").unlink()
# A qv-lsp.json that is a FIFO is never read (it would never end).
os.mkfifo(folder / "qv-lsp.json")
r = c.request("textDocument/hover", {"textDocument": doc, "position": {"line": 1, "character": 0}})["result"]
expect("a FIFO for qv-lsp.json holds nothing up", r and "first assigned on line 2" in r["contents"]["value"], r)
(folder / "qv-lsp.json").unlink()
c.notify("exit", {})
expect("exit without shutdown is 1", c.finish() == 1)

# ---- What a broken client gets -------------------------------------------
c = Client()
r = c.request("textDocument/hover", {"textDocument": doc, "position": {"line": 0, "character": 0}})
expect("a request before initialize", r.get("error", {}).get("code") == -32002, r)
c.request("initialize", {"capabilities": {"general": {"positionEncodings": ["utf-8", "utf-16"]}}})
broken = [
    (b"Content-Length: 7\r\n\r\n{nope}}", -32700),
    (b"Content-Length: ten\r\n\r\n", -32600),
    (b"Content-Type: x\r\n\r\n", -32600),
    (b"Content-Length: 2\r\n\r\n[]", -32600),
    (b'Content-Length: 14\r\n\r\n{"id":1,"x":2}', -32600),
    (b'Content-Length: 99999999999999999999999\r\n\r\n', -32600),
    (b"Content-Length: 200000\r\n\r\n" + b"[" * 100000 + b"]" * 100000, -32700),
]
for data, code in broken:
    c.raw(data)
    m = c.read()
    expect(f"error for {data!r}", m.get("error", {}).get("code") == code, m)
r = c.request("no/such/method")
expect("an unknown method", r.get("error", {}).get("code") == -32601, r)
for params in [{"textDocument": {"uri": 5}}, {"textDocument": doc, "position": {"line": 1e30, "character": 0}},
               {"textDocument": doc, "position": {"line": -1, "character": 0}}, []]:
    r = c.request("textDocument/hover", params)
    expect(f"invalid params {params}", r.get("error", {}).get("code") in (-32602, -32603), r)
# A body shorter than its Content-Length says swallows the start of the
# next message; the one after is answered again.
c.raw(b'Content-Length: 60\r\n\r\n{"jsonrpc":"2.0","id":90,"method":"shutdown"}')
c.send({"jsonrpc": "2.0", "id": 91, "method": "no/such"})
c.send({"jsonrpc": "2.0", "id": 92, "method": "no/such"})
seen = []
while 92 not in seen:
    seen.append(c.read().get("id"))
expect("the server finds the next message again", 92 in seen, seen)
# Documents it cannot compile sensibly: binary bytes, no line ends, a huge one.
for text in ["BEGIN\n" * 100000, "\x00\xff\xfe" * 1000, "X" * 100000, "IF (" * 5000 + "\n" * 3, "BEGIN\n" + "I = 1 &\n" * 10 + "END\n", "\u00e9\U0001F600 = 1\n"]:
    c.notify("textDocument/didOpen", {"textDocument": {**doc, "languageId": "qv", "version": 1, "text": text}})
    c.diagnostics(uri)
    c.request("textDocument/hover", {"textDocument": doc, "position": {"line": 0, "character": 3}})
    c.request("textDocument/documentSymbol", {"textDocument": doc})
    c.request("textDocument/formatting", {"textDocument": doc, "options": {}})
c.raw(b"Content-Length: 40\r\n\r\n{")  # the input ends inside a body
c.p.stdin.close()
expect("the end of the input ends the server", c.finish() == 1)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
