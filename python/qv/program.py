"""Programs: source files, intermediate files, compiling and running."""

import ctypes
import os
from typing import Callable, Iterator, List, Optional, Union

from . import _calls, _library
from ._calls import call, check, decode
from ._diagnostic import SEVERITIES, Diagnostic
from .errors import CompileError, RunError
from .store import Store

COMMAND_WIDTH = 128
PROGRAM_RECORD_LENGTH = 800
DIAGNOSTIC_WIDTH = 256  # QV_DIAGNOSTIC_LENGTH
DIAGNOSTIC_NAME_WIDTH = 32  # QV_DIAGNOSTIC_NAME_LENGTH

PathName = Union[str, "os.PathLike[str]"]


class Command(str):
    """A command that a RUN statement handed over: the str is its text
    without apostrophes, as the qv tool carries it out ('say two' gives
    say two; the language's apostrophes only quote, none is part of a
    command); raw is the text as the program file holds it, apostrophes
    and all, trailing blanks removed. A bare RUN gives ""."""

    raw: str

    def __new__(cls, raw: str) -> "Command":
        command = super().__new__(cls, raw.replace("'", ""))
        command.raw = raw
        return command

    def __repr__(self) -> str:
        return f"Command({str(self)!r}, raw={self.raw!r})"


def set_record_limit(max_records: int) -> None:
    """How many records one call of the interpreter may execute (0: no
    limit), in the calling thread's runtime. A run that reaches it raises
    RunError with status 151."""
    status, _ = call("qvxstp", int(max_records))
    check("qvxstp", status)


class _UnitFile:
    """A file open on a unit, closed by close() or at the end of a with block."""

    _close_routine = ""

    def __init__(self, open_routine: str, path: PathName, unit: Optional[int], file_status: int,
                 read_only: bool) -> None:
        self.path = os.fspath(path)
        self.unit = _calls.take_unit(unit)
        status, _ = call(open_routine, self.unit, _calls.path_bytes(self.path), file_status, 1 if read_only else 0)
        if status != 0:
            _calls.free_unit(self.unit)
            raise _calls.error(open_routine, status, self.path)
        self._open = True

    def close(self, keep: bool = True) -> None:
        """Closes the file, keeping it or deleting it."""
        if not self._open:
            return
        self._open = False
        _calls.free_unit(self.unit)
        status, _ = call(self._close_routine, self.unit, 1 if keep else 2)
        check(self._close_routine, status, self.path)

    def __enter__(self) -> "_UnitFile":
        return self

    def __exit__(self, kind: object, value: object, trace: object) -> None:
        self.close()


class Source(_UnitFile):
    """A source program, open for reading."""

    _close_routine = "qvbsqu"

    def __init__(self, path: PathName, unit: Optional[int] = None) -> None:
        super().__init__("qvboqu", path, unit, 1, True)

    def __enter__(self) -> "Source":
        return self


def _diagnostics(program_unit: int) -> List[Diagnostic]:
    """Every diagnostic of the last compile onto the unit (none from a
    library without the diagnostics routines)."""
    if not _library.library().has("qvxdgn"):
        return []
    status, (_, count) = call("qvxdgn", program_unit, 0)
    if status != 0:
        return []
    found = []
    name = ctypes.create_string_buffer(DIAGNOSTIC_NAME_WIDTH)
    message = ctypes.create_string_buffer(DIAGNOSTIC_WIDTH)
    for position in range(1, count + 1):
        status, (_, _, line, first, last, severity) = call("qvxdgi", program_unit, position, 0, 0, 0, 0,
                                                           name, message)
        if status != 0:
            break
        found.append(Diagnostic(line, first, last, SEVERITIES.get(severity, "error"), decode(name.raw),
                                decode(message.raw)))
    return found


class Program(_UnitFile):
    """An intermediate program file (800-byte records): a new one (replaced
    if it exists) to compile into, or an existing one to run.

    After compile(), diagnostics holds every diagnostic of the compile
    (errors, warnings, notes; a successful compile has its warnings too)
    and warnings the warnings alone."""

    _close_routine = "qvbsex"

    def __init__(self, path: PathName, unit: Optional[int] = None, new: bool = True) -> None:
        super().__init__("qvboex", path, unit, 3 if new else 1, False)
        self.diagnostics: List[Diagnostic] = []

    def __enter__(self) -> "Program":
        return self

    @property
    def warnings(self) -> List[Diagnostic]:
        return [d for d in self.diagnostics if d.severity == "warning"]

    def compile(self, source: Union[Source, PathName]) -> int:
        """Compiles the source program (a path or an open Source) into this
        file; gives the number of source lines read. A failed compile
        raises CompileError."""
        if not isinstance(source, Source):
            with Source(source) as opened:
                return self.compile(opened)
        status, (_, _, lines) = call("qvs1p1", source.unit, self.unit, 0)
        self.diagnostics = _diagnostics(self.unit)
        if status != 0:
            raise CompileError(status, _calls.status_message("qvs1p1", status), lines, self.diagnostics,
                               source.path)
        return lines

    def line_of(self, record: int) -> Optional[int]:
        """The source line of a record that the last compile onto this file
        wrote (None when there is none: the file was not compiled here)."""
        status, (_, _, line) = call("qvxlin", self.unit, record, 0)
        return line if status == 0 else None

    def run(self, store: Store,
            on_command: Optional[Callable[[Command, Store], None]] = None) -> Optional[Iterator[Command]]:
        """Runs the program against the store. Without on_command, an
        iterator of the commands it gives (Command, a str); the store may
        be read and set between them. With on_command, calls
        on_command(command, store) for each and returns at the end. A
        failing record raises RunError (its record and line named).

        A run that does not reach its end (the loop left early, an
        exception, a failing record) leaves the store to be rolled back
        when its with block ends (see Store)."""
        commands = self._commands(store)
        if on_command is None:
            return commands
        for command in commands:
            on_command(command, store)
        return None

    def _commands(self, store: Store) -> Iterator[Command]:
        counter = ctypes.c_int32(0)
        buffer = ctypes.create_string_buffer(COMMAND_WIDTH)
        store._run_started()
        while True:
            status, _ = call("qva2pk", self.unit, store.unit, buffer, ctypes.byref(counter))
            if status != 0:
                raise self._failure(status, counter.value, store.unit)
            raw = decode(buffer.raw)
            if not raw and self._at_end_record(counter.value):
                store._run_ended()
                return
            yield Command(raw)

    def _failure(self, status: int, record: int, store_unit: int) -> RunError:
        """The error of a run that failed at the record: its reason as the
        library tells it (qvxrfr: the message with the name or value at
        fault), placed by qvxrfp, where the library has them."""
        message = _calls.status_message("qva2pk", status)
        name: Optional[str] = None
        if _library.library().has("qvxrfr"):
            reason = ctypes.create_string_buffer(DIAGNOSTIC_WIDTH)
            at_fault = ctypes.create_string_buffer(DIAGNOSTIC_NAME_WIDTH)
            told, _ = call("qvxrfr", self.unit, store_unit, record, status, reason, at_fault)
            if told == 0 and decode(reason.raw):
                message = decode(reason.raw)
                name = decode(at_fault.raw) or None
        if not _library.library().has("qvxrfp"):
            return RunError(status, message, record, self.line_of(record), name=name)
        placed, (_, _, _, line, first, last) = call("qvxrfp", self.unit, record, status, 0, 0, 0)
        if placed != 0:
            return RunError(status, message, record, name=name)
        return RunError(status, message, record, line, first or None, last or None, name=name)

    def _at_end_record(self, record: int) -> bool:
        # A blank command comes from the end record or from a bare RUN; the
        # record's tag tells them apart (a file that cannot be read is taken
        # to have ended).
        try:
            with open(self.path, "rb") as f:
                f.seek((record - 1) * PROGRAM_RECORD_LENGTH)
                return record < 1 or f.read(3) != b"RU:"
        except OSError:
            return True


def compile(source: Union[Source, PathName], program: PathName, unit: Optional[int] = None) -> Program:
    """Compiles the source program into a new intermediate file and gives
    it open (a Program, for a with block)."""
    opened = Program(program, unit=unit, new=True)
    try:
        opened.compile(source)
    except BaseException:
        opened.close()
        raise
    return opened
