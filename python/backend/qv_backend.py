"""The build backend of the qv package: a wheel (and a source archive) made
from the files of qv/ with the standard library alone, so that pip can
install the package with no index to fetch a build tool from.

The wheel carries the way to its library, so that the installed package
finds it with no environment variable:
  - when QV_LIBRARY names a library at build time, a copy of it;
  - else, when the build tree beside the package (../build, the README's)
    was installed with cmake --install and the installed library is still
    there, that library's path (in qv/library-location);
  - else, when the build tree holds a built library, a copy of it;
  - else nothing: the package looks where the system finds libraries.

It implements the hooks that pip calls: build_wheel, build_sdist and the
two get_requires hooks (nothing is required)."""

import base64
import hashlib
import io
import os
import re
import sys
import sysconfig
import tarfile
import zipfile

NAME = "qv"
SUMMARY = "Python hosts of the qv run-time library (libqv.so), over ctypes"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD_TREE = os.path.join(os.path.dirname(ROOT), "build")
LIBRARY_NAMES = ("qv.dll",) if sys.platform == "win32" else ("libqv.so.1", "libqv.so")
PURE_TAG = "py3-none-any"


def _version():
    with open(os.path.join(ROOT, NAME, "__init__.py"), encoding="utf-8") as f:
        return re.search(r'^__version__ = "([^"]+)"', f.read(), re.M).group(1)


VERSION = _version()


def _installed_library():
    """The library that the last cmake --install of the build tree put in
    place, when it is still there."""
    try:
        with open(os.path.join(BUILD_TREE, "install_manifest.txt"), encoding="utf-8") as f:
            installed = f.read().splitlines()
    except OSError:
        return None
    inside = os.path.realpath(BUILD_TREE) + os.sep
    for name in LIBRARY_NAMES:
        for path in installed:
            # An install into the build tree itself is a test's, not the user's.
            if os.path.basename(path) == name and os.path.exists(path) and \
                    not os.path.realpath(path).startswith(inside):
                return path
    return None


def _library_files():
    """The files that lead the package to its library: (path in the
    archive, bytes)."""
    named = os.environ.get("QV_LIBRARY")
    if named and os.path.exists(named):
        return [(f"{NAME}/{LIBRARY_NAMES[0]}", open(named, "rb").read())]
    installed = _installed_library()
    if installed:
        return [(f"{NAME}/library-location", (os.path.abspath(installed) + "\n").encode())]
    for name in LIBRARY_NAMES:
        built = os.path.join(BUILD_TREE, name)
        if os.path.exists(built):
            return [(f"{NAME}/{LIBRARY_NAMES[0]}", open(built, "rb").read())]
    return []


def _tag(carries_library):
    if not carries_library:
        return PURE_TAG
    return "py3-none-" + sysconfig.get_platform().replace("-", "_").replace(".", "_")


def _package_files():
    """The package's files as (path in the archive, path on disk), sorted."""
    found = []
    package = os.path.join(ROOT, NAME)
    for folder, _, files in os.walk(package):
        for name in files:
            if name.endswith(".pyc") or name in LIBRARY_NAMES or name == "library-location":
                continue
            full = os.path.join(folder, name)
            found.append((os.path.relpath(full, ROOT).replace(os.sep, "/"), full))
    return sorted(found)


def _metadata():
    return (f"Metadata-Version: 2.1\nName: {NAME}\nVersion: {VERSION}\nSummary: {SUMMARY}\n"
            "License: MIT\nRequires-Python: >=3.8\n").encode()


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path},sha256={digest},{len(data)}"


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    dist_info = f"{NAME}-{VERSION}.dist-info"
    library = _library_files()
    bundled = any(not path.endswith("library-location") for path, _ in library)
    tag = _tag(bundled)
    wheel_name = f"{NAME}-{VERSION}-{tag}.whl"
    entries = [(path, open(full, "rb").read()) for path, full in _package_files()] + library
    entries.append((f"{dist_info}/METADATA", _metadata()))
    entries.append((f"{dist_info}/LICENSE", open(os.path.join(ROOT, "LICENSE"), "rb").read()))
    entries.append((f"{dist_info}/WHEEL",
                    f"Wheel-Version: 1.0\nGenerator: qv_backend\nRoot-Is-Purelib: {str(not bundled).lower()}\n"
                    f"Tag: {tag}\n".encode()))
    record = [_record_line(path, data) for path, data in entries] + [f"{dist_info}/RECORD,,"]
    entries.append((f"{dist_info}/RECORD", ("\n".join(record) + "\n").encode()))
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in entries:
            wheel.writestr(path, data)
    return wheel_name


def build_sdist(sdist_directory, config_settings=None):
    base = f"{NAME}-{VERSION}"
    archive = f"{base}.tar.gz"
    files = _package_files() + [(p, os.path.join(ROOT, p)) for p in ("pyproject.toml", "LICENSE", "backend/qv_backend.py")]
    with tarfile.open(os.path.join(sdist_directory, archive), "w:gz") as tar:
        for path, full in files:
            tar.add(full, arcname=f"{base}/{path}")
        info = tarfile.TarInfo(f"{base}/PKG-INFO")
        data = _metadata()
        info.size = len(data)
        tar.addfile(info, io.BytesIO(data))
    return archive
