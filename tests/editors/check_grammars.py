#!/usr/bin/env python3
"""Checks the editor grammars in editors/ against the language: every
keyword the compiler knows (read from its own sources), no keyword it does
not know, and the literal forms of numbers, texts, comments, operators and
continuations. With a Vim that has syntax support, the Vim file is also
loaded and asked what it makes of a sample program.

Usage: check_grammars.py SOURCE_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def read(*parts):
    with open(os.path.join(root, *parts), encoding="utf-8") as f:
        return f.read()


# The language's keywords, where the compiler spells them.
statement_keywords = set(re.findall(r'kKeyword\w+ = "(\w+)"', read("src", "compiler", "recognisers.h")))
declaration_keywords = set(re.findall(r'\{"(DIM\w+)", kTag', read("src", "compiler", "recognisers.cpp")))
check(len(statement_keywords) >= 9, "statement keywords found in recognisers.h: %s" % sorted(statement_keywords))
check(len(declaration_keywords) == 5, "declaration keywords found in recognisers.cpp: %s" % sorted(declaration_keywords))

# Literal forms: what the compiler reads as a number, and what it does not.
numbers = ["0", "12", "2147483647", "1.5", "0.25", "1.25E2", "2E3", "1E-5", "1.5D0", "3D-2", "1d+5", "1e5"]
not_numbers = ["5.", ".5", "1.E5", "1E", "1D", "2A"]

# ---- The TextMate grammar -------------------------------------------------

grammar = json.loads(read("editors", "textmate", "qv.tmLanguage.json"))
repo = grammar["repository"]
check(grammar.get("scopeName") == "source.qv", "scopeName is source.qv")
check("qv" in grammar.get("fileTypes", []), "fileTypes holds qv")
package = json.loads(read("editors", "textmate", "package.json"))
check(package["contributes"]["grammars"][0]["path"] == "./qv.tmLanguage.json", "package.json names the grammar")

pattern = {}
for name, rule in repo.items():
    for key in ("match", "begin", "end"):
        if key in rule:
            try:
                pattern[(name, key)] = re.compile(rule[key])
            except re.error as e:
                failures.append("%s.%s does not compile: %s" % (name, key, e))
for include in grammar["patterns"]:
    check(include["include"].lstrip("#") in repo, "pattern %s is in the repository" % include["include"])

keyword = pattern[("keyword", "match")]
declaration = pattern[("declaration", "match")]
words = set(re.findall(r"[A-Z]+", repo["keyword"]["match"]))
check(words == statement_keywords,
      "the keyword pattern names exactly the language's keywords: %s, not %s" % (sorted(statement_keywords), sorted(words)))
check(set(re.findall(r"DIM\w+", repo["declaration"]["match"])) == declaration_keywords,
      "the declaration pattern names exactly the declaration keywords")
for k in sorted(statement_keywords):
    for spelled in (k, k.lower(), k.capitalize()):
        check(keyword.fullmatch(spelled), "keyword %s" % spelled)
    check(not keyword.search(k + "X") and not keyword.search("X" + k), "keyword %s not inside a longer name" % k)
for spelled in ("END IF", "end do"):
    check(keyword.fullmatch(spelled), "keyword %s" % spelled)
for k in sorted(declaration_keywords):
    check(declaration.fullmatch(k) and declaration.fullmatch("  " + k.lower()), "declaration %s" % k)
for word in ("ELSE", "AND", "OR", "NOT", "FOR", "GOTO"):
    check(not keyword.search(word), "%s is no keyword of the language" % word)

number = pattern[("number", "match")]
for n in numbers:
    check(number.fullmatch(n), "number %s" % n)
for n in not_numbers:
    check(not number.search(n), "%s is not a number" % n)
check([m.group() for m in number.finditer("(1.5E1,-2.25)")] == ["1.5E1", "2.25"], "complex literal parts")
check([m.group() for m in number.finditer("A(3) = B2 + 4")] == ["3", "4"], "numbers, not digits of names")

begin, end = pattern[("text", "begin")], pattern[("text", "end")]
check(begin.fullmatch("'"), "a text begins with an apostrophe")
check(end.search("say two' x").start() == 7, "the next apostrophe ends a text")
check(end.search("never closed").group() == "", "a text never closed ends with its line")

comment = pattern[("comment", "match")]
for line in ("# note", "   * note", "#"):
    check(comment.fullmatch(line), "comment %r" % line)
for line in ("A = B * C", "X = 1 # not a comment"):
    check(not comment.match(line), "%r is no comment" % line)

operator = pattern[("operator", "match")]
for op in (":=", "<>", "<=", ">=", "=", "<", ">", "+", "-", "*", "/"):
    check(operator.fullmatch(op), "operator %s" % op)
continuation = pattern[("continuation", "match")]
check(continuation.search("X = 1 + &") and not continuation.search("RUN 'a & b'x"), "continuation mark")


def scopes(line):
    """The line split as a TextMate engine does with the top-level patterns:
    at each place the earliest match wins, the first pattern on a tie."""
    out, at = [], 0
    rules = [repo[p["include"].lstrip("#")] for p in grammar["patterns"]]
    while at < len(line):
        best = None
        for rule in rules:
            m = re.compile(rule.get("match") or rule["begin"]).search(line, at)
            if m and (best is None or m.start() < best[0].start()):
                best = (m, rule)
        if best is None:
            break
        m, rule = best
        stop = m.end()
        if "begin" in rule:
            e = re.compile(rule["end"]).search(line, m.end())
            stop = e.end() if e else len(line)
        out.append((line[m.start():stop], rule["name"]))
        at = max(stop, at + 1)
    return out


check(scopes("WHILE (NAME <> 'STOP') DO") ==
      [("WHILE", "keyword.control.qv"), ("<>", "keyword.operator.qv"), ("'STOP'", "string.quoted.single.qv"),
       ("DO", "keyword.control.qv")], "a WHILE statement: %s" % scopes("WHILE (NAME <> 'STOP') DO"))
check(scopes("RUN 'echo IF THEN'")[1] == ("'echo IF THEN'", "string.quoted.single.qv"), "keywords inside a text")

# ---- The Vim syntax file --------------------------------------------------

vim_syntax = read("editors", "vim", "syntax", "qv.vim")
vim_words = set()
for m in re.finditer(r"^syntax keyword qv(Statement|Declaration) (.*)$", vim_syntax, re.M):
    vim_words.update(m.group(2).split())
check(vim_words == statement_keywords | declaration_keywords, "the Vim file names exactly the keywords")
check("syntax case ignore" in vim_syntax, "the Vim file ignores case")
check("*.qv" in read("editors", "vim", "ftdetect", "qv.vim"), "Vim detects .qv files")

vim = shutil.which("vim")
has_syntax = vim and "+syntax" in subprocess.run([vim, "--version"], capture_output=True, text=True).stdout
if has_syntax:
    sample = ["# note", "DIMI4 N(1)", "BEGIN", "X = 12 + 1.5E2 * 3D-2", "Y = 5.", "RUN 'say two'", "END IF", "X = A &"]
    probes = {(1, 1): "qvComment", (2, 1): "qvDeclaration", (3, 1): "qvStatement", (4, 5): "qvNumber",
              (4, 10): "qvNumber", (4, 20): "qvNumber", (5, 5): "", (6, 5): "qvText", (7, 5): "qvStatement",
              (8, 7): "qvContinuation", (4, 3): "qvOperator"}
    with tempfile.TemporaryDirectory() as d:
        program, script, result = (os.path.join(d, n) for n in ("sample.qv", "probe.vim", "probe.out"))
        with open(program, "w") as f:
            f.write("\n".join(sample) + "\n")
        with open(script, "w") as f:
            f.write("set nocompatible\nlet &rtp = '%s,' . &rtp\nfiletype on\nsyntax on\nedit %s\nlet out = [&filetype]\n"
                    % (os.path.join(os.path.abspath(root), "editors", "vim"), program))
            for (l, c) in probes:
                f.write("call add(out, synIDattr(synID(%d, %d, 1), 'name'))\n" % (l, c))
            f.write("call writefile(out, '%s')\nqall!\n" % result)
        subprocess.run([vim, "-u", "NONE", "-i", "NONE", "-N", "-es", "-S", script], stdin=subprocess.DEVNULL,
                       timeout=60)
        with open(result) as f:
            got = f.read().split("\n")
        check(got[0] == "qv", "Vim sets the file type qv")
        for (place, want), have in zip(probes.items(), got[1:]):
            check(have == want, "Vim at %s: %r, not %r" % (place, want, have))
else:
    print("no Vim with syntax support: the Vim file is checked by its text only")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
