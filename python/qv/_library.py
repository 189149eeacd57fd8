"""Finding and loading libqv, and the prototypes of its routines.

The library is looked for, in this order:
  1. the file that the environment variable QV_LIBRARY names (when it is set,
     nothing else is tried: a wrong path is an error, not a fall-back);
  2. libqv.so.1, libqv.so (qv.dll on Windows) beside this package: the copy
     that "pip install ./python" bundles from the build tree;
  3. the file named in library-location beside this package: the library
     that "cmake --install" had installed when the package was installed;
  4. where the system finds libraries (the loader's search path).
"""

import ctypes
import ctypes.util
import os
import sys
import threading
from typing import Any, Dict, List, Optional, Tuple

ENVIRONMENT_VARIABLE = "QV_LIBRARY"
LOCATION_FILE = "library-location"

_int = ctypes.c_int32
_pint = ctypes.POINTER(ctypes.c_int32)
_preal = ctypes.POINTER(ctypes.c_float)
_pdouble = ctypes.POINTER(ctypes.c_double)
_text = ctypes.c_char_p
_len = ctypes.c_size_t

# Every routine's arguments, in the library's calling style: addresses,
# then the lengths of the character arguments by value.
PROTOTYPES: Dict[str, Tuple[Any, ...]] = {
    "qvbkos": (_pint, _text, _pint, _pint, _pint, _len),
    "qvboex": (_pint, _text, _pint, _pint, _pint, _len),
    "qvboqu": (_pint, _text, _pint, _pint, _pint, _len),
    "qvbsex": (_pint, _pint, _pint),
    "qvbsqu": (_pint, _pint, _pint),
    "qvbkis": (_pint, _pint, _pint),
    "qvbkss": (_pint, _pint, _pint),
    "qvbkdh": (_pint, _text, _pint, _pint, _pint, _len),
    "qvbkdm": (_pint, _text, _pint, _pint, _len),
    "qvbklc": (_pint, _text, _text, _pint, _pint, _len, _len),
    "qvbkli": (_pint, _text, _pint, _pint, _pint, _len),
    "qvbklr": (_pint, _text, _preal, _pint, _pint, _len),
    "qvbksc": (_pint, _text, _text, _pint, _len, _len),
    "qvbksi": (_pint, _text, _pint, _pint, _len),
    "qvbksr": (_pint, _text, _preal, _pint, _len),
    "qvs1p1": (_pint, _pint, _pint, _pint),
    "qva2pk": (_pint, _pint, _text, _pint, _pint, _len),
    "qvxstp": (_pint, _pint),
    "qvxldb": (_pint, _text, _pdouble, _pint, _pint, _len),
    "qvxsdb": (_pint, _text, _pdouble, _pint, _len),
    "qvxlcx": (_pint, _text, _pdouble, _pint, _pint, _len),
    "qvxscx": (_pint, _text, _pdouble, _pint, _len),
    "qvxvar": (_pint, _pint, _text, _pint, _pint, _pint, _len),
    "qvxmsg": (_text, _pint, _text, _pint, _len, _len),
    "qvxrtn": (_pint, _pint),
    "qvxrtu": (_pint, _pint),
    "qvxrtd": (_pint, _pint),
    "qvxlin": (_pint, _pint, _pint, _pint),
    "qvxrfp": (_pint, _pint, _pint, _pint, _pint, _pint, _pint),
    "qvxrfr": (_pint, _pint, _pint, _pint, _text, _text, _pint, _len, _len),
    "qvxdgn": (_pint, _pint, _pint),
    "qvxdgi": (_pint, _pint, _pint, _pint, _pint, _pint, _text, _text, _pint, _len, _len),
}

# Routines that an older library may lack: the package works without them
# and gives less (no diagnostics but the compile's line, no columns of a
# run-time failure, no reason beyond the status's message).
OPTIONAL = {"qvxdgn", "qvxdgi", "qvxrfp", "qvxrfr"}


def _library_names() -> List[str]:
    return ["qv.dll"] if sys.platform == "win32" else ["libqv.so.1", "libqv.so"]


def _here() -> str:
    return os.path.dirname(os.path.abspath(__file__))


def _names_beside() -> List[str]:
    return [os.path.join(_here(), n) for n in _library_names()]


def _recorded() -> List[str]:
    """The installed library that library-location names, if any."""
    try:
        with open(os.path.join(_here(), LOCATION_FILE), encoding="utf-8") as f:
            named = f.read().strip()
    except OSError:
        return []
    return [named] if named else []


def _system_names() -> List[str]:
    found = ctypes.util.find_library("qv")
    return ([found] if found else []) + _library_names()


def candidates() -> List[str]:
    """The library files to try, in order."""
    named = os.environ.get(ENVIRONMENT_VARIABLE)
    if named:
        return [named]
    return [p for p in _names_beside() + _recorded() if os.path.exists(p)] + _system_names()


class Library:
    """The loaded library: its routines by name, and the file it came from."""

    def __init__(self, handle: ctypes.CDLL, path: str) -> None:
        self.path = path
        self._routines: Dict[str, Any] = {}
        for name, arguments in PROTOTYPES.items():
            try:
                routine = getattr(handle, name)
            except AttributeError:
                if name in OPTIONAL:
                    continue
                raise OSError(f"{path} is no qv library of this package's version: it has no {name}") from None
            routine.argtypes = arguments
            routine.restype = None
            self._routines[name] = routine

    def has(self, name: str) -> bool:
        return name in self._routines

    def routine(self, name: str) -> Any:
        return self._routines[name]


NOT_FOUND = "libqv not found"


def load() -> Library:
    """The loaded library, its routines given their prototypes."""
    tried = []
    for candidate in candidates():
        try:
            handle = ctypes.CDLL(candidate)
        except OSError as e:
            tried.append(f"{candidate}: {e}")
            continue
        return Library(handle, candidate)
    raise OSError(f"{NOT_FOUND}: build it as the README says and pip install ./python again, or set "
                  f"{ENVIRONMENT_VARIABLE} to its path; tried:\n  " + "\n  ".join(tried))


_loaded: Optional[Library] = None
_loading = threading.Lock()


def library() -> Library:
    """The library, loaded at the first call (of any thread)."""
    global _loaded
    with _loading:
        if _loaded is None:
            _loaded = load()
        return _loaded
