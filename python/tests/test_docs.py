"""The examples of docs/python.md, run as they stand: the worked example on
its program, and the store example, whose print lines say what they show."""

import contextlib
import io
import os
import re

import qv

DOCS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "python.md")


def blocks(kind):
    with open(DOCS, encoding="utf-8") as f:
        return re.findall(rf"```{kind}\n(.*?)```", f.read(), re.S)


def test_the_worked_example_runs_its_program(tmp_path, monkeypatch):
    (tmp_path / "adder.qv").write_text(blocks("text")[0])
    monkeypatch.chdir(tmp_path)
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        exec(blocks("python")[0], {})
    assert out.getvalue() == "TOTAL = 60\n"


def test_the_store_example_prints_what_its_comments_say(tmp_path):
    example = next(b for b in blocks("python") if b.startswith('store["D"] = 0.1'))
    expected = [m.group(1) for m in re.finditer(r"^print\(.*\) +# (.*)$", example, re.M)]
    out = io.StringIO()
    with qv.Store(tmp_path / "s.qvs", new=True) as store, contextlib.redirect_stdout(out):
        exec(example, {"qv": qv, "store": store})
    printed = out.getvalue().splitlines()
    assert len(printed) == len(expected)
    for line, want in zip(printed, expected):
        if want.endswith("...]"):
            assert line.startswith(want[:-4]), line
        else:
            assert line == want
