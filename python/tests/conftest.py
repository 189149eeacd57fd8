"""Every test needs the library: without one, the whole suite is skipped
with one message saying why (QV_REQUIRE_LIBRARY=1, as CTest sets it, makes
that a failure instead)."""

import os

import pytest

import qv

try:
    qv.library_path()
    _MISSING = None
except OSError as e:
    _MISSING = str(e).splitlines()[0]


def pytest_collection_modifyitems(config, items):
    if _MISSING is None:
        return
    if os.environ.get("QV_REQUIRE_LIBRARY") == "1":
        raise pytest.UsageError(f"QV_REQUIRE_LIBRARY=1 and {_MISSING}")
    skip = pytest.mark.skip(reason=_MISSING)
    for item in items:
        item.add_marker(skip)


def pytest_report_header(config):
    return f"qv library: {_MISSING or qv.library_path()}"
