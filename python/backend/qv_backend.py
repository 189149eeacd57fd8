"""The build backend of the qv package: a wheel (and a source archive) made
from the files of qv/ with the standard library alone, so that pip can
install the package with no index to fetch a build tool from.

It implements the hooks that pip calls: build_wheel, build_sdist and the
two get_requires hooks (nothing is required)."""

import base64
import hashlib
import io
import os
import tarfile
import zipfile

NAME = "qv"
VERSION = "1.0.0"
SUMMARY = "Python hosts of the qv run-time library (libqv.so), over ctypes"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TAG = "py3-none-any"


def _package_files():
    """The package's files as (path in the archive, path on disk), sorted."""
    found = []
    package = os.path.join(ROOT, NAME)
    for folder, _, files in os.walk(package):
        for name in files:
            if name.endswith(".pyc"):
                continue
            full = os.path.join(folder, name)
            found.append((os.path.relpath(full, ROOT).replace(os.sep, "/"), full))
    return sorted(found)


def _metadata():
    return (f"Metadata-Version: 2.1\nName: {NAME}\nVersion: {VERSION}\nSummary: {SUMMARY}\n"
            "Requires-Python: >=3.8\n").encode()


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path},sha256={digest},{len(data)}"


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    dist_info = f"{NAME}-{VERSION}.dist-info"
    wheel_name = f"{NAME}-{VERSION}-{TAG}.whl"
    entries = [(path, open(full, "rb").read()) for path, full in _package_files()]
    entries.append((f"{dist_info}/METADATA", _metadata()))
    entries.append((f"{dist_info}/WHEEL",
                    f"Wheel-Version: 1.0\nGenerator: qv_backend\nRoot-Is-Purelib: true\nTag: {TAG}\n".encode()))
    record = [_record_line(path, data) for path, data in entries] + [f"{dist_info}/RECORD,,"]
    entries.append((f"{dist_info}/RECORD", ("\n".join(record) + "\n").encode()))
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in entries:
            wheel.writestr(path, data)
    return wheel_name


def build_sdist(sdist_directory, config_settings=None):
    base = f"{NAME}-{VERSION}"
    archive = f"{base}.tar.gz"
    files = _package_files() + [(p, os.path.join(ROOT, p)) for p in ("pyproject.toml", "backend/qv_backend.py")]
    with tarfile.open(os.path.join(sdist_directory, archive), "w:gz") as tar:
        for path, full in files:
            tar.add(full, arcname=f"{base}/{path}")
        info = tarfile.TarInfo(f"{base}/PKG-INFO")
        data = _metadata()
        info.size = len(data)
        tar.addfile(info, io.BytesIO(data))
    return archive
