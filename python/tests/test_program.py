"""The qv package's programs: compiling, running with an iterator or a
callback, the errors of both, and where the library is found."""

import os
import pickle
import shutil
import subprocess
import sys

import pytest

import qv

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE_ROOT = os.path.dirname(HERE)
ADDER = os.path.join(PACKAGE_ROOT, "..", "examples", "programs", "adder.qv")


def write(path, text):
    path.write_text(text)
    return path


def test_the_adder_host_with_an_iterator(tmp_path):
    numbers = [10.5, 20, 30]
    reports = []
    with qv.compile(ADDER, tmp_path / "adder.qvi") as program, qv.Store(tmp_path / "s.qvs", new=True) as store:
        for command in program.run(store):
            if command == "NEXT":
                store["X"] = numbers.pop(0)
                store["MORE"] = 1 if numbers else 0
            elif command == "REPORT":
                reports.append(store["TOTAL"])
    # TOTAL starts as an integer: 10.5 is truncated on the way in.
    assert reports == [60]


def test_a_callback_sees_every_command_and_a_bare_run(tmp_path):
    source = write(tmp_path / "p.qv", "BEGIN\nRUN FIRST\nRUN\nN = M + 0.5D0\nRUN 'last one'\nEND\n")
    seen = []

    def on_command(command, store):
        seen.append(command)
        if command == "":
            store["M"] = 0.1
        if command == "last one":
            seen.append(command.raw)
            seen.append(store["N"])

    with qv.Program(tmp_path / "p.qvi") as program, qv.Store(tmp_path / "s.qvs", new=True) as store:
        assert program.compile(source) == 6
        assert program.run(store, on_command) is None
    assert seen == ["FIRST", "", "last one", "'last one'", 0.1 + 0.5]


def test_a_compile_error_names_its_line(tmp_path):
    source = write(tmp_path / "bad.qv", "BEGIN\n\nX = 1 +\nEND\n")
    with pytest.raises(qv.Error) as raised:
        qv.compile(source, tmp_path / "bad.qvi")
    e = raised.value
    assert isinstance(e, qv.CompileError)
    assert (e.routine, e.status, e.line, e.message) == ("qvs1p1", 18, 3, "faulty assignment")
    assert (e.severity, e.name) == ("error", "")
    assert e.column > 0 and e.last_column >= e.column
    assert e.reason.startswith("faulty assignment: ") and e.reason.endswith("(status 18)")
    assert str(e) == f"qvs1p1: line 3, column {e.column}: {e.reason}"
    assert e.diagnostics[0] == qv.Diagnostic(3, e.column, e.last_column, "error", "", e.reason)
    again = pickle.loads(pickle.dumps(e))
    assert (str(again), again.column, again.diagnostics) == (str(e), e.column, e.diagnostics)


def test_every_compile_gives_its_warnings(tmp_path):
    source = write(tmp_path / "w.qv", "BEGIN\nRUN copy a b\nEND\n")
    with qv.compile(source, tmp_path / "w.qvi") as program:
        assert [(w.line, w.severity, w.name) for w in program.warnings] == [(2, "warning", "unquoted-command")]
        assert program.warnings[0].column > 0 and program.warnings[0].message
    bad = write(tmp_path / "bad.qv", "BEGIN\nRUN copy a b\nX = \nEND\n")
    with pytest.raises(qv.CompileError) as raised:
        qv.compile(bad, tmp_path / "bad.qvi")
    assert [w.name for w in raised.value.warnings] == ["unquoted-command"]


def test_a_run_error_names_its_record(tmp_path):
    source = write(tmp_path / "div.qv", "BEGIN\nX = 1\nY = X / 0\nEND\n")
    with qv.compile(source, tmp_path / "div.qvi") as program, qv.Store(tmp_path / "s.qvs", new=True) as store:
        with pytest.raises(qv.RunError) as raised:
            list(program.run(store))
    e = raised.value
    assert (e.routine, e.status, e.record, e.line, e.column, e.last_column) == ("qva2pk", 11, 3, 3, 7, 7)
    assert str(e) == "qva2pk: division by zero (status 11) at record 3 (line 3, column 7)"


@pytest.mark.parametrize("body, status, name, reason", [
    ("Y = K + 1", 1, "K", "no variable of that name exists: K"),
    ("DIMI4 A(3)\nA(5) = 1", 49, "A", "index 5 outside A(3)"),
])
def test_a_run_error_tells_the_name_at_fault(tmp_path, body, status, name, reason):
    source = write(tmp_path / "bad.qv", "BEGIN\n" + body + "\nEND\n")
    with qv.compile(source, tmp_path / "bad.qvi") as program, qv.Store(tmp_path / "s.qvs", new=True) as store:
        with pytest.raises(qv.RunError) as raised:
            list(program.run(store))
    e = raised.value
    assert (e.status, e.name) == (status, name)
    assert reason in e.message
    assert pickle.loads(pickle.dumps(e)).name == name


def test_the_record_limit_stops_a_runaway_program(tmp_path):
    source = write(tmp_path / "loop.qv", "BEGIN\nI = 0\nWHILE (I < 1) DO\nENDDO\nEND\n")
    with qv.compile(source, tmp_path / "loop.qvi") as program, qv.Store(tmp_path / "s.qvs", new=True) as store:
        qv.set_record_limit(100)
        try:
            with pytest.raises(qv.Error) as raised:
                list(program.run(store))
        finally:
            qv.set_record_limit(0)
    assert (raised.value.status, raised.value.message) == (151, "the record limit was reached")
    with pytest.raises(qv.Error) as raised:
        qv.set_record_limit(-1)
    assert (raised.value.routine, raised.value.status) == ("qvxstp", 152)


def test_a_missing_source_raises_and_frees_its_unit(tmp_path):
    with pytest.raises(qv.Error) as raised:
        qv.Source(tmp_path / "missing.qv", unit=7500)
    assert (raised.value.routine, raised.value.status) == ("qvboqu", 2)
    with qv.Source(write(tmp_path / "there.qv", "BEGIN\nEND\n"), unit=7500) as source:
        assert source.unit == 7500


# ---- Where the library is found ----

def run_python(code, env):
    # Run from a folder of no package, so that only PYTHONPATH finds qv.
    return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, cwd=os.sep)


def environment(pythonpath, **changes):
    env = {k: v for k, v in os.environ.items() if k not in ("QV_LIBRARY", "PYTHONPATH")}
    env["PYTHONPATH"] = pythonpath
    env.update(changes)
    return env


def test_the_library_named_by_the_environment_variable_and_no_other():
    env = environment(PACKAGE_ROOT, QV_LIBRARY="/nowhere/libqv.so")
    result = run_python("import qv; qv.library_path()", env)
    assert result.returncode != 0 and "/nowhere/libqv.so" in result.stderr


def test_the_library_beside_the_package(tmp_path):
    shutil.copytree(os.path.join(PACKAGE_ROOT, "qv"), tmp_path / "qv")
    shutil.copy(qv.library_path(), tmp_path / "qv" / "libqv.so.1")
    result = run_python("import qv; print(qv.library_path()); print(qv.status_message('qvbkis', 79))",
                        environment(str(tmp_path)))
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [str(tmp_path / "qv" / "libqv.so.1"),
                                          "the unit is already attached (unit 0 never can be)"]


def test_the_library_where_the_system_finds_libraries():
    folder = os.path.dirname(qv.library_path())
    result = run_python("import qv; print(qv.status_message('qvbkis', 80))",
                        environment(PACKAGE_ROOT, LD_LIBRARY_PATH=folder))
    assert result.returncode == 0, result.stderr
    assert result.stdout == "four stores are already attached\n"


def pip_install(tmp_path, build_files):
    """pip install of a copy of the package whose build tree (../build)
    holds build_files (name: bytes); gives the folder installed into."""
    if subprocess.run([sys.executable, "-m", "pip", "--version"], capture_output=True).returncode != 0:
        pytest.skip("this python has no pip")
    checkout = tmp_path / "checkout"
    shutil.copytree(PACKAGE_ROOT, checkout / "python", ignore=shutil.ignore_patterns("__pycache__", "*.so*"))
    (checkout / "build").mkdir()
    for name, data in build_files.items():
        (checkout / "build" / name).write_bytes(data)
    target = tmp_path / "site"
    env = {k: v for k, v in os.environ.items() if k != "QV_LIBRARY"}
    install = subprocess.run([sys.executable, "-m", "pip", "install", "--no-index", "--no-deps", "--no-cache-dir",
                              "--target", str(target), str(checkout / "python")],
                             capture_output=True, text=True, env=env)
    assert install.returncode == 0, install.stdout + install.stderr
    return target


def library_bytes():
    with open(qv.library_path(), "rb") as f:
        return f.read()


def test_pip_install_after_the_readmes_build_carries_the_library(tmp_path):
    target = pip_install(tmp_path, {"libqv.so.1": library_bytes()})
    result = run_python("import qv; print(qv.library_path()); print(qv.status_message('qvxstp', 152)); "
                        "print(qv.__version__)", environment(str(target)))
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [str(target / "qv" / "libqv.so.1"), "the record limit is negative",
                                          qv.__version__]
    assert (target / "qv" / "py.typed").exists()
    assert (target / f"qv-{qv.__version__}.dist-info").is_dir()


def test_pip_install_after_cmake_install_records_the_installed_library(tmp_path):
    installed = tmp_path / "prefix" / "lib" / "libqv.so.1"
    installed.parent.mkdir(parents=True)
    installed.write_bytes(library_bytes())
    manifest = f"{tmp_path}/prefix/include/qv.h\n{installed}\n"
    target = pip_install(tmp_path, {"libqv.so.1": library_bytes(), "install_manifest.txt": manifest.encode()})
    assert not (target / "qv" / "libqv.so.1").exists()
    result = run_python("import qv; print(qv.library_path())", environment(str(target)))
    assert result.returncode == 0, result.stderr
    assert result.stdout == f"{installed}\n"
    # QV_LIBRARY still wins.
    result = run_python("import qv; print(qv.library_path())",
                        environment(str(target), QV_LIBRARY=qv.library_path()))
    assert result.stdout == f"{qv.library_path()}\n"


def test_without_a_library_the_tests_skip_with_one_message(tmp_path):
    tests = tmp_path / "tests"
    shutil.copytree(HERE, tests, ignore=shutil.ignore_patterns("__pycache__"))
    env = environment(PACKAGE_ROOT, QV_LIBRARY=str(tmp_path / "none" / "libqv.so"))
    env.pop("QV_REQUIRE_LIBRARY", None)
    result = subprocess.run([sys.executable, "-m", "pytest", "-q", "-rs", "-p", "no:cacheprovider",
                             "-k", "store", str(tests)], env=env, capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr
    skips = [line for line in result.stdout.splitlines() if line.startswith("SKIPPED")]
    assert len(skips) == 1 and "libqv not found" in skips[0], result.stdout
    assert "conftest.py" in skips[0]
