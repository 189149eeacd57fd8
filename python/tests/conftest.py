"""Every test needs the library: without one, every test is skipped with
one message saying why (QV_REQUIRE_LIBRARY=1, as CTest sets it, makes that
a failure instead)."""

import os

import pytest

import qv

try:
    _FOUND = qv.library_path()
    _MISSING = None
except OSError as e:
    _FOUND = None
    _MISSING = str(e).splitlines()[0].split("; tried")[0]


def pytest_sessionstart(session):
    if _MISSING and os.environ.get("QV_REQUIRE_LIBRARY") == "1":
        pytest.exit(f"QV_REQUIRE_LIBRARY=1 and {_MISSING}", returncode=1)


def pytest_report_header(config):
    return f"qv library: {_FOUND or _MISSING}"


@pytest.fixture(autouse=True)
def _the_library():
    if _MISSING:
        pytest.skip(_MISSING)


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    # Every skip for want of the library is one line of the summary.
    outcome = yield
    report = outcome.get_result()
    if _MISSING and report.skipped and isinstance(report.longrepr, tuple):
        report.longrepr = (__file__, 1, f"Skipped: {_MISSING}")
