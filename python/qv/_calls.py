"""Calling the library's routines, the package's one text rule, status
messages, the errors a status becomes, and the units the package chooses."""

import ctypes
import os
import sys
import threading
from typing import Any, List, Optional, Set, Tuple, Union

from . import _library
from .errors import Error, FileError, NameNotFoundError, TextError

MESSAGE_WIDTH = 128  # QV_MESSAGE_LENGTH
_MESSAGE_FOUND = 0

# Statuses that say a name does not exist, routine by routine.
_NO_SUCH_NAME = 1
_NAME_ROUTINES = {"qvbkdh", "qvbklc", "qvbkli", "qvbklr", "qvxldb", "qvxlcx"}
# The open routines give the system's error number for a file they cannot
# open, besides 59 (the unit) and 183 (another thread in the runtime); 22 is
# also a bad option or name, which concerns the file too.
_OPEN_ROUTINES = {"qvbkos", "qvboex", "qvboqu"}
_NO_FILE_STATUSES = {59, 183}  # QV_STATUS_RUNTIME_BUSY is 183

def encode(text: str, routine: str, name: str) -> bytes:
    """The package's text rule: a str is Latin-1, one byte per character
    (the library's characters are bytes, and Latin-1 maps each of the 256
    to one character and back, so every byte a store holds reads back and
    sets again unchanged). A character beyond U+00FF raises TextError
    naming the variable."""
    try:
        return text.encode("latin-1")
    except UnicodeEncodeError:
        raise TextError(routine, name, text) from None


def decode(data: bytes) -> str:
    """Bytes from the library as str, Latin-1, trailing blanks removed."""
    return data.decode("latin-1").rstrip(" ")


def path_bytes(path: "Union[str, os.PathLike[str]]") -> bytes:
    """A file name as the library takes it: the file system's encoding
    (UTF-8 on Windows, as the library reads names there)."""
    text = os.fspath(path)
    return text.encode("utf-8") if sys.platform == "win32" else os.fsencode(text)


def call(routine: str, *arguments: Any) -> Tuple[int, List[int]]:
    """Calls the routine with the arguments (ints become the addresses of
    32-bit integers; bytes character arguments, whose lengths go at the
    end); gives the status and the integer cells, in order."""
    cells: List[ctypes.c_int32] = []
    passed: List[Any] = []
    lengths: List[int] = []
    for a in arguments:
        if isinstance(a, bytes):
            passed.append(a)
            lengths.append(len(a))
        elif isinstance(a, int):
            cell = ctypes.c_int32(a)
            cells.append(cell)
            passed.append(ctypes.byref(cell))
        else:  # a buffer or the address of a number, as it is
            if isinstance(a, ctypes.Array) and a._type_ is ctypes.c_char:
                lengths.append(len(a))
            passed.append(a)
    status = ctypes.c_int32(-1)
    passed.append(ctypes.byref(status))
    _library.library().routine(routine)(*passed, *lengths)
    return status.value, [c.value for c in cells]


def status_message(routine: str, status: int) -> str:
    """The library's words for a status of a routine ("unknown status" for
    a routine or status it does not know)."""
    buffer = ctypes.create_string_buffer(MESSAGE_WIDTH)
    found, _ = call("qvxmsg", routine.encode("latin-1", "replace"), int(status), buffer)
    return decode(buffer.raw) if found == _MESSAGE_FOUND else "unknown status"


def error(routine: str, status: int, name: Optional[str] = None) -> Error:
    """The exception for a non-zero status of a routine: a missing name a
    NameNotFoundError, a file that cannot be opened a FileError."""
    message = status_message(routine, status)
    if status == _NO_SUCH_NAME and routine in _NAME_ROUTINES and name is not None:
        return NameNotFoundError(routine, status, message, name)
    if routine in _OPEN_ROUTINES and status not in _NO_FILE_STATUSES and name is not None:
        return FileError(routine, status, message, name)
    return Error(routine, status, message, name)


def check(routine: str, status: int, name: Optional[str] = None) -> None:
    if status != 0:
        raise error(routine, status, name)


# The units the package gives out when none is asked for: a range of its
# own, above the small numbers a host program is likely to choose. Units
# are numbers within a runtime; the package keeps them apart across
# runtimes too, which costs nothing.
_FIRST_UNIT = 7001
_units_in_use: Set[int] = set()
_units_lock = threading.Lock()


def take_unit(unit: Optional[int]) -> int:
    with _units_lock:
        if unit is None:
            unit = _FIRST_UNIT
            while unit in _units_in_use:
                unit += 1
        _units_in_use.add(unit)
        return unit


def free_unit(unit: int) -> None:
    with _units_lock:
        _units_in_use.discard(unit)
