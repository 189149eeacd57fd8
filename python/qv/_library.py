"""Finding and loading libqv, and the prototypes of its routines.

The library is looked for, in this order:
  1. the file that the environment variable QV_LIBRARY names (when it is set,
     nothing else is tried: a wrong path is an error, not a fall-back);
  2. libqv.so.1, libqv.so (qv.dll on Windows) beside this package;
  3. where the system finds libraries (the loader's search path).
"""

import ctypes
import ctypes.util
import os
import sys

ENVIRONMENT_VARIABLE = "QV_LIBRARY"

_int = ctypes.c_int32
_pint = ctypes.POINTER(ctypes.c_int32)
_preal = ctypes.POINTER(ctypes.c_float)
_pdouble = ctypes.POINTER(ctypes.c_double)
_text = ctypes.c_char_p
_len = ctypes.c_size_t

# Every routine's arguments, in the library's calling style: addresses,
# then the lengths of the character arguments by value.
PROTOTYPES = {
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
}


def _names_beside():
    here = os.path.dirname(os.path.abspath(__file__))
    names = ["qv.dll"] if sys.platform == "win32" else ["libqv.so.1", "libqv.so"]
    return [os.path.join(here, n) for n in names]


def _system_names():
    found = ctypes.util.find_library("qv")
    names = [found] if found else []
    return names + (["qv.dll"] if sys.platform == "win32" else ["libqv.so.1", "libqv.so"])


def candidates():
    """The library files to try, in order."""
    named = os.environ.get(ENVIRONMENT_VARIABLE)
    if named:
        return [named]
    return [p for p in _names_beside() if os.path.exists(p)] + _system_names()


def load():
    """The loaded library, its routines given their prototypes."""
    tried = []
    for candidate in candidates():
        try:
            library = ctypes.CDLL(candidate)
        except OSError as e:
            tried.append(f"{candidate}: {e}")
            continue
        for name, arguments in PROTOTYPES.items():
            routine = getattr(library, name)
            routine.argtypes = arguments
            routine.restype = None
        library.qv_path = candidate
        return library
    raise OSError("libqv not found (set %s to its path); tried:\n  %s" % (ENVIRONMENT_VARIABLE, "\n  ".join(tried)))
