"""qv fmt on every program the project holds and on generated ones: the
layout is idempotent, and the formatted program compiles to the same
records with the same outcome as the original (compiled or failed alike).

Usage: format_test.py QV SOURCE_DIR SCRATCH_DIR"""

import concurrent.futures
import pathlib
import random
import re
import subprocess
import sys

QV, SOURCE, SCRATCH = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
SCRATCH.mkdir(parents=True, exist_ok=True)
failures = []


def qv(*args, stdin=None):
    return subprocess.run([str(QV), *args], input=stdin, capture_output=True, timeout=60)


def compiled(text, tag):
    """The outcome and the records of compiling text: (exit code, bytes)."""
    src, out = SCRATCH / f"{tag}.qv", SCRATCH / f"{tag}.qvi"
    src.write_bytes(text)
    out.unlink(missing_ok=True)
    r = qv("compile", "-w", str(src), "-o", str(out))
    return r.returncode, out.read_bytes() if out.exists() else b""


pending = []  # (name, text): formatted together at the end, in one run of qv fmt


def check(name, text):
    pending.append((name, text))


def check_one(k, name, text):
    """Formats one program and compiles it before and after; the
    formatted file's path, or None."""
    r = qv("fmt", "-", stdin=text)
    if r.returncode != 0:
        failures.append(f"{name}: qv fmt - exited {r.returncode}: {r.stderr.decode(errors='replace')}")
        return None
    once = r.stdout
    path = SCRATCH / "programs" / f"p{k}.qv"
    path.write_bytes(once)
    if compiled(text, f"before{k}") != compiled(once, f"after{k}"):
        failures.append(f"{name}: formatting changed the compiled program:\n{text!r}\n{once!r}")
    for line in once.split(b"\n"):
        if len(line.rstrip(b"\r")) > 80 and line not in text.split(b"\n"):
            failures.append(f"{name}: a formatted line passes column 80: {line!r}")
    return path


def check_all():
    """Each program formatted (qv fmt -) and compiled before and after, a
    few at a time, then qv fmt --check over all the results at once:
    nothing left to change."""
    (SCRATCH / "programs").mkdir(exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        paths = [p for p in pool.map(lambda job: check_one(job[0], *job[1]), enumerate(pending)) if p]
    r = qv("fmt", "--check", *map(str, paths))
    if r.returncode != 0:
        failures.append(f"the layout is not idempotent:\n{r.stdout.decode(errors='replace')[:4000]}")


# Every program the project holds: samples, the programs of the docs, the
# fuzzers' corpus and regressions.
programs = {}
for path in sorted((SOURCE / "examples").rglob("*.qv")):
    programs[str(path.relative_to(SOURCE))] = path.read_bytes()
for doc in [SOURCE / "README.md", *sorted((SOURCE / "docs").glob("*.md"))]:
    for k, block in enumerate(re.findall(r"```qv\n(.*?)```", doc.read_text(), re.S)):
        programs[f"{doc.name} program {k + 1}"] = block.encode()
for folder in ["fuzz/corpus/compiler", "fuzz/regressions/compiler"]:
    for path in sorted((SOURCE / folder).glob("*")):
        if path.is_file() and path.suffix != ".md":
            programs[str(path.relative_to(SOURCE))] = path.read_bytes()
assert programs, "no programs found"
for name, text in programs.items():
    check(name, text)

# Generated programs: statements of every kind, in random case and spacing,
# continued lines, literals, comments, and the bytes the compiler takes for
# characters (tabs, CR, bytes above 127, stray punctuation).
rng = random.Random(33)
NAMES = ["I", "x", "Total", "my var", "a_1", "athena", "done", "runs", "N"]
ATOMS = ["1", "2 5", "1.5", "3D-2", "1.25E2", "(1,-2)", "'text'", "'a = b'", "A(3)", "-4"]


def spaced(text):
    return "".join(c + (" " * rng.choice([0, 0, 1, 2]) if c != "'" else "") for c in text)


def cased(text):
    return "".join(c.lower() if rng.random() < 0.3 else c for c in text)


def expression():
    parts = [rng.choice(NAMES + ATOMS)]
    for _ in range(rng.randrange(3)):
        parts += [rng.choice(["+", "-", "*", "/", "*-"]), rng.choice(NAMES + ATOMS)]
    return rng.choice(["", " "]).join(parts)


def statement(depth):
    kind = rng.randrange(12)
    if kind == 0:
        return cased(rng.choice(["if", "IF", "I F"])) + " (" + expression() + rng.choice(["=", "<>", "<=", " > ", "!="]) + expression() + ")" + cased(" then"), 1
    if kind == 1:
        return cased("while") + "(" + rng.choice(NAMES) + "<" + expression() + ")" + cased(rng.choice([" do", "DO", " d o"])), 1
    if kind == 2 and depth > 1:
        return cased(rng.choice(["endif", "end if", "ENDDO", "end do"])), -1
    if kind == 3:
        return cased("run") + rng.choice([" 'say hi'", " copy a b", "'x' y", " 'open"]), 0
    if kind == 4:
        return rng.choice(["# ", "* ", "   #"]) + rng.choice(["note", "x = 1", "a & b"]), 0
    if kind == 5:
        return cased(rng.choice(["DIMI4", "dimr8", "DIMCH"])) + " " + rng.choice(NAMES) + "(" + str(rng.randrange(1, 9)) + ")", 0
    if kind == 6:
        return rng.choice(["\tX = 1", "X = 1\r", "Y = 2\xe4", "Z = 2A", "W = I + 1,", "X = 'a\tb'"]), 0
    if kind == 7:
        return cased("begin"), 1
    target = rng.choice(NAMES + ["A(2)"])
    return spaced(target) + rng.choice(["=", " = ", ":=", " :="]) + spaced(expression()), 0


def program():
    lines, depth = ["BEGIN"], 1
    for _ in range(rng.randrange(1, 25)):
        text, change = statement(depth)
        depth = max(1, depth + change)
        indent = " " * rng.choice([0, 0, 2, 3, 8])
        line = indent + text
        if len(line) > 20 and rng.random() < 0.2:
            cut = rng.randrange(5, len(line) - 1)
            line = line[:cut] + rng.choice(["&", " &", "&  "]) + "\n" + rng.choice(["", "   "]) + line[cut:]
        if rng.random() < 0.05:
            line += "\n"
        if rng.random() < 0.03:
            line = line + " " * 80 + "tail"
        lines.append(line)
    lines += ["END"] * rng.choice([depth, depth, 1])
    return ("\n".join(lines) + rng.choice(["\n", "", "\r\n"])).encode("latin-1")


def valid_program():
    """A program that compiles: nested IF and WHILE, assignments, commands,
    comments, in random case and spacing, some statements continued."""
    out, depth = [cased("begin")], 0
    for _ in range(rng.randrange(1, 30)):
        kind = rng.randrange(6)
        if kind == 0 and depth < 6:
            out.append(cased("if") + rng.choice(["", " "]) + "(" + spaced("I") + rng.choice(["=", " <> ", "<="]) + spaced(rng.choice(["3", "-1", "x + 2"])) + ")" + cased(rng.choice(["then", " then"])))
            out.append(spaced("X") + " = " + spaced(rng.choice(["1", "X * (2 + (-3))", "'a  b'", "1.5E2 / 2", "(1,-2)"])))
            depth += 1
        elif kind == 1 and depth < 6:
            out.append(cased("while") + " (" + spaced("N") + " < " + spaced("3") + ")" + cased(" do"))
            out.append(spaced("N") + "=" + spaced("N + 1"))
            depth += 1
        elif kind == 2 and depth > 0:
            out.append(cased(rng.choice(["endif", "end if"])) if out[-2 if len(out) > 1 else 0].lower().replace(" ", "").startswith("if") else cased(rng.choice(["enddo", "end do"])))
            depth -= 1
        elif kind == 3:
            out.append(cased("run") + rng.choice([" 'say  hi'", " copy", "'x'"]))
        elif kind == 4:
            out.append(rng.choice(["# ", "* ", "   #"]) + rng.choice(["note", "x = 1"]))
        else:
            line = spaced(rng.choice(["Total", "x", "my var"])) + rng.choice(["=", " = ", ":="]) + spaced(rng.choice(["1 + 2 * 3", "-4", "'q  r'", "3D-2", "A - B"]))
            line = line.rstrip()
            if rng.random() < 0.3:
                cut = rng.randrange(2, len(line))
                line = line[:cut] + "&\n" + rng.choice(["", "  "]) + line[cut:]
            out.append(line)
    # Close what is open, in order: the tracking above is rough, so the
    # closers are taken from a stack of the openers.
    stack = []
    fixed = []
    for line in out:
        key = line.lower().replace(" ", "")
        if key.startswith("endif") or key.startswith("enddo"):
            if not stack:
                continue
            line = cased("endif" if stack.pop() == "if" else "enddo")
        elif key.startswith("if"):
            stack.append("if")
        elif key.startswith("while"):
            stack.append("while")
        fixed.append(" " * rng.choice([0, 1, 4]) + line)
    fixed += [cased("endif" if o == "if" else "enddo") for o in reversed(stack)] + [cased("end")]
    return ("\n".join(fixed) + "\n").encode()


valid = 0
for k in range(200):
    text = valid_program()
    valid += compiled(text, "valid")[0] == 0
    check(f"generated valid program {k + 1}", text)
if valid < 150:
    failures.append(f"only {valid} of the generated valid programs compiled: the generator has drifted")

for k in range(300):
    if len(sys.argv) > 4 and k < 3:
        sys.stdout.buffer.write(program())
    check(f"generated program {k + 1}", program())

check_all()

# The layout itself: each source beside what qv fmt makes of it.
layouts = [
    (b"begin\nx=a+1\nend\n", b"BEGIN\nx = a + 1\nEND\n"),
    (b"BEGIN\nif(i<>3)then\nwhile (n<3) do\nn=n+1\nenddo\nend if\nEND\n",
     b"BEGIN\nIF (i <> 3) THEN\n  WHILE (n < 3) DO\n    n = n + 1\n  ENDDO\nENDIF\nEND\n"),
    (b"BEGIN\nBEGIN\nY := -X*(2+(-3))\nEND\nEND\n", b"BEGIN\nBEGIN\n  Y := -X * (2 + (-3))\nEND\nEND\n"),
    (b"BEGIN\nA( 3 )=3D-2\nZ=( 1 , -2 )\nEND\n", b"BEGIN\nA(3) = 3D-2\nZ = (1,-2)\nEND\n"),
    (b"BEGIN\nX = 1 +&\n2\nS = 'a &\n  b'\nEND\n", b"BEGIN\nX = 1 + &\n    2\nS = 'a &\n  b'\nEND\n"),
    (b"BEGIN\n   # a  comment\nRUN copy  a b\nRUN'x'\nEND\n", b"BEGIN\n# a  comment\nRUN copy  a b\nRUN 'x'\nEND\n"),
    (b"DIMI4N(3)\nBEGIN\nIF (I != 3) THEN\nENDIF\nIF (ATHENA = 1) THEN\nENDIF\nEND\n",
     b"DIMI4 N(3)\nBEGIN\nIF (I != 3) THEN\nENDIF\nIF (ATHENA = 1) THEN\nENDIF\nEND\n"),
    (b"BEGIN\nWHILE (N <> 'DONE') DO\n    X=1\nENDDO\nEND\n", b"BEGIN\nWHILE (N <> 'DONE') DO\n  X = 1\nENDDO\nEND\n"),
    (b"BEGIN\r\nx=1   \r\nEND", b"BEGIN\r\nx = 1\r\nEND"),
    (b"BEGIN\n\tX=1\nRUN '" + b"x" * 80 + b"'\n  END\n", b"BEGIN\n\tX = 1\nRUN '" + b"x" * 80 + b"'\nEND\n"),
]
for source, expected in layouts:
    r = qv("fmt", "-", stdin=source)
    if r.stdout != expected:
        failures.append(f"the layout of {source!r}:\n  {r.stdout!r}\nnot\n  {expected!r}")

# --check: a file in the layout passes, one out of it fails with a diff,
# and a file that cannot be read is an error; the file is rewritten in place.
good, bad = SCRATCH / "good.qv", SCRATCH / "bad.qv"
good.write_bytes(b"BEGIN\nIF (I = 1) THEN\n  X = 1\nENDIF\nEND\n")
bad.write_bytes(b"begin\nif(i=1)then\nx=1\nendif\nend\n")
cases = [
    (["fmt", "--check", str(good)], 0, b""),
    (["fmt", "--check", str(good), str(bad)], 1, b"-if(i=1)then\n-x=1\n-endif\n-end\n+BEGIN\n+IF (i = 1) THEN\n"),
    (["fmt", "--check", str(SCRATCH / "missing.qv")], 1, b""),
    (["fmt", str(bad)], 0, b""),
    (["fmt", "--check", str(bad)], 0, b""),
    (["fmt"], 2, b""),
]
for args, code, shown in cases:
    r = qv(*args)
    if r.returncode != code or shown not in r.stdout:
        failures.append(f"qv {' '.join(args)}: exit {r.returncode}, printed {r.stdout!r} {r.stderr!r}")
if bad.read_bytes() != b"BEGIN\nIF (i = 1) THEN\n  x = 1\nENDIF\nEND\n":
    failures.append(f"qv fmt did not rewrite the file as formatted: {bad.read_bytes()!r}")
# Through a link: the file it leads to is rewritten, the link stays.
target, link = SCRATCH / "target.qv", SCRATCH / "link.qv"
target.write_bytes(b"begin\nend\n")
link.unlink(missing_ok=True)
try:
    link.symlink_to(target)
except OSError:
    link = None
if link is not None:
    r = qv("fmt", str(link))
    if r.returncode != 0 or not link.is_symlink() or target.read_bytes() != b"BEGIN\nEND\n":
        failures.append(f"qv fmt through a link: exit {r.returncode}, {target.read_bytes()!r}, link kept: {link.is_symlink()}")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
