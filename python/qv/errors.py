"""The exceptions of the qv package: qv.Error and the kinds below it.

    Error                       a library routine gave a non-zero status
    +-- NameNotFoundError       also a KeyError: no variable of that name
    +-- FileError               also an OSError (errno, strerror, filename)
    +-- TextError               also a ValueError: a str that Latin-1 cannot encode
    +-- CompileError            a failed compile: line, column, severity, name, reason
    +-- RunError                a failed run: record, line, column

Every one pickles and unpickles to an equal one (the message travels with
it, so unpickling needs no library).
"""

from typing import Any, Dict, List, Optional, Tuple, Type, TypeVar

from ._diagnostic import Diagnostic

_E = TypeVar("_E", bound="Error")


def _rebuild(kind: Type[_E], args: Tuple[Any, ...], state: Dict[str, Any]) -> _E:
    error = kind.__new__(kind)
    error.args = args
    for key, value in state.items():
        setattr(error, key, value)
    return error


class Error(Exception):
    """A library routine gave a non-zero status. routine and status say
    which, message is the library's words for it (qvxmsg), and name the
    variable or file it concerns (None when it concerns none)."""

    routine: str
    status: int
    message: str
    name: Optional[str]

    def __init__(self, routine: str, status: int, message: str, name: Optional[str] = None,
                 where: str = "") -> None:
        self.routine = routine
        self.status = status
        self.message = message
        self.name = name
        named = f"{name}: " if name is not None else ""
        self._text = f"{routine}: {named}{message} (status {status}){where}"
        super().__init__(self._text)

    def __str__(self) -> str:
        return self._text

    def __reduce__(self) -> Tuple[Any, ...]:
        state = dict(self.__dict__)
        if isinstance(self, OSError):
            state.update(errno=self.errno, strerror=self.strerror, filename=self.filename)
        return (_rebuild, (type(self), self.args, state))


class NameNotFoundError(Error, KeyError):
    """No variable of that name exists (status 1): a KeyError of the name."""

    def __init__(self, routine: str, status: int, message: str, name: str) -> None:
        super().__init__(routine, status, message, name)
        self.args = (name,)


class FileError(Error, OSError):
    """A file could not be opened: errno is the system's error number (the
    same on every system: Linux's numbers), filename the file's path."""

    def __init__(self, routine: str, status: int, message: str, filename: str) -> None:
        Error.__init__(self, routine, status, message, filename)
        self.errno = status
        self.strerror = message
        self.filename = filename


class TextError(Error, ValueError):
    """A str holds a character that the package's text rule (Latin-1)
    cannot encode: nothing was passed to the library. status is 0."""

    def __init__(self, routine: str, name: str, text: str) -> None:
        bad = next((c for c in text if ord(c) > 255), "?")
        super().__init__(routine, 0, f"{bad!r} (U+{ord(bad):04X}) is no Latin-1 character", name)
        self._text = f"{routine}: {name}: {self.message}"
        self.args = (self._text,)


class CompileError(Error):
    """A compile failed. line, column and last_column (0 when the error
    concerns no single place), severity ("error"), name ("" for an error:
    only warnings have names) and reason come from the compiler's first
    error; diagnostics holds every diagnostic of the compile, warnings the
    warnings alone; source is the source file's path, lines_read the
    line count qvs1p1 gave (the failing statement's last line). Without the
    library's diagnostics, column is 0 and reason the status's message."""

    line: int
    lines_read: int
    column: int
    last_column: int
    severity: str
    reason: str
    source: Optional[str]
    diagnostics: List[Diagnostic]

    def __init__(self, status: int, message: str, line: int, diagnostics: List[Diagnostic],
                 source: Optional[str] = None) -> None:
        first = next((d for d in diagnostics if d.severity == "error"), None)
        self.lines_read = line
        self.line = first.line if first else line
        self.column = first.first_column if first else 0
        self.last_column = first.last_column if first else 0
        self.severity = "error"
        self.reason = first.message if first else message
        self.source = source
        self.diagnostics = list(diagnostics)
        super().__init__("qvs1p1", status, message, None, f" at line {self.line}")
        if first:
            # The reason is the whole story, its status included.
            column = f", column {self.column}" if self.column else ""
            self._text = f"qvs1p1: line {self.line}{column}: {self.reason}"
            self.args = (self._text,)
        self.name = first.name if first else ""

    @property
    def warnings(self) -> List[Diagnostic]:
        return [d for d in self.diagnostics if d.severity == "warning"]


class RunError(Error):
    """A run failed at a record: record is the record counter (the failing
    record), line its source line (None when the program was not compiled
    in this process, so no line table is at hand), column and last_column
    the place of the operator or operand the failure belongs to (qvxrfp;
    None where unknown), name the variable or element at fault (qvxrfr;
    None where no single one is)."""

    record: int
    line: Optional[int]
    column: Optional[int]
    last_column: Optional[int]

    def __init__(self, status: int, message: str, record: int, line: Optional[int] = None,
                 column: Optional[int] = None, last_column: Optional[int] = None,
                 name: Optional[str] = None) -> None:
        self.record = record
        self.line = line
        self.column = column
        self.last_column = last_column
        where = f" at record {record}"
        if line is not None:
            where += f" (line {line}" + (f", column {column})" if column is not None else ")")
        super().__init__("qva2pk", status, message, None, where)
        # The reason in message already names what is at fault, so the
        # text does not name it twice.
        self.name = name
