"""Python hosts of the qv run-time library.

A thin layer over libqv's C interface (through ctypes): compile a program,
run it and take each command it gives, read and set the variables of a
store as Python values.

    import qv

    with qv.compile("count.qv", "count.qvi") as program, qv.Store("count.qvs", new=True) as store:
        for command in program.run(store):
            print(command)             # the text without apostrophes; command.raw has them
            store["I"] = 1

Values cross as Python types: integer variables as int, real and double
ones as float (a double exactly, every bit of it), complex ones as complex,
character ones as str (Latin-1, without trailing blanks), arrays as lists.
A Store is a mutable mapping of names to values, and one transaction:
committed at the end of its with block, rolled back on an exception or a
run that did not reach its end, as Python's sqlite3 does.

Every failure of a library routine raises qv.Error or a kind of it (see
qv.errors): a missing name is a KeyError, a file that cannot be opened an
OSError, a failed compile or run a CompileError or RunError with its place.

A thread that runs programs at the same time as others works in a Runtime
of its own.
"""

from ._calls import status_message
from ._diagnostic import Diagnostic
from ._library import library as _loaded_library
from .errors import CompileError, Error, FileError, NameNotFoundError, RunError, TextError
from .program import Command, Program, Source, compile, set_record_limit
from .runtime import Runtime
from .store import CHARACTER, COMPLEX, DOUBLE, INTEGER, REAL, REAL_EXPONENT, TYPE_NAMES, Store, Variable

__version__ = "1.1.0"

__all__ = [
    "Error", "NameNotFoundError", "FileError", "TextError", "CompileError", "RunError", "Diagnostic",
    "Variable", "Source", "Program", "Store", "Command", "Runtime", "compile", "status_message",
    "set_record_limit", "library_path", "INTEGER", "REAL", "REAL_EXPONENT", "DOUBLE", "COMPLEX", "CHARACTER",
    "TYPE_NAMES", "__version__",
]


def library_path() -> str:
    """The file of the library in use (loading it if need be)."""
    return _loaded_library().path
