"""Python hosts of the qv run-time library.

A thin layer over libqv's C interface (through ctypes): compile a program,
run it and take each command it gives, read and set the variables of a
store as Python values.

    import qv

    with qv.compile("count.qv", "count.qvi") as program, qv.Store("count.qvs", new=True) as store:
        for command in program.run(store):
            print(command)
            store["I"] = 1

Values cross as Python types: integer variables as int, real and double
ones as float (a double exactly, every bit of it), complex ones as complex,
character ones as str (without trailing blanks), arrays as lists. Every
failure of a library routine raises qv.Error, which carries the routine,
the status and the message. Files are opened and closed by context
managers (or close()).

Like the library, the package is for one thread at a time.
"""

import ctypes
import os

from . import _library

__all__ = [
    "Error", "Variable", "Source", "Program", "Store", "compile", "status_message", "set_record_limit",
    "INTEGER", "REAL", "DOUBLE", "COMPLEX", "CHARACTER",
]

# Type codes.
INTEGER = 3
REAL = 4
REAL_EXPONENT = 5  # a real written with an exponent; held like REAL
DOUBLE = 6
COMPLEX = 7
CHARACTER = 8
TYPE_NAMES = {INTEGER: "integer", REAL: "real", REAL_EXPONENT: "real", DOUBLE: "double", COMPLEX: "complex",
              CHARACTER: "character"}

# Widths of the library's character values and records.
VALUE_WIDTH = 128
COMMAND_WIDTH = 128
MESSAGE_WIDTH = 128  # QV_MESSAGE_LENGTH
NAME_WIDTH = 12
PROGRAM_RECORD_LENGTH = 800

# Statuses the package acts on.
_UNDEFINED_ELEMENT = 9
_NAME_IS_ARRAY = 5
_CHARACTER_VARIABLE = 68
_NO_SUCH_NAME = 1
_NO_VARIABLE = 172  # QV_STATUS_NO_VARIABLE
_MESSAGE_FOUND = 0

# The units the package gives out when none is asked for: a range of its
# own, above the small numbers a host program is likely to choose.
_FIRST_UNIT = 7001
_units_in_use = set()

_lib = None


def _library_handle():
    global _lib
    if _lib is None:
        _lib = _library.load()
    return _lib


def library_path():
    """The file of the library in use (loading it if need be)."""
    return _library_handle().qv_path


def _encode(text):
    # The library's characters are bytes; Latin-1 maps each of the 256 to
    # one character and back.
    return text.encode("latin-1")


def _decode(data):
    return data.decode("latin-1").rstrip(" ")


def _call(routine, *arguments):
    """Calls the routine with the arguments (ints become the addresses of
    32-bit integers, str and bytes character arguments whose lengths go at
    the end); gives the status and the integer cells, in order."""
    cells, call, lengths = [], [], []
    for a in arguments:
        if isinstance(a, (str, bytes)):
            data = _encode(a) if isinstance(a, str) else a
            call.append(data)
            lengths.append(len(data))
        elif isinstance(a, int):
            cell = ctypes.c_int32(a)
            cells.append(cell)
            call.append(ctypes.byref(cell))
        else:  # a buffer or the address of a number, as it is
            if isinstance(a, ctypes.Array) and a._type_ is ctypes.c_char:
                lengths.append(len(a))
            call.append(a)
    status = ctypes.c_int32(-1)
    call.append(ctypes.byref(status))
    getattr(_library_handle(), routine)(*call, *lengths)
    return status.value, [c.value for c in cells]


def status_message(routine, status):
    """The library's words for a status of a routine ("unknown status" for
    a routine or status it does not know)."""
    buffer = ctypes.create_string_buffer(MESSAGE_WIDTH)
    found, _ = _call("qvxmsg", routine, int(status), buffer)
    return _decode(buffer.raw) if found == _MESSAGE_FOUND else "unknown status"


class Error(Exception):
    """A library routine gave a non-zero status. routine, status and message
    say which and why; line is the source line of a failed compilation and
    record the program record of a failed run (None otherwise)."""

    def __init__(self, routine, status, line=None, record=None):
        self.routine = routine
        self.status = status
        self.message = status_message(routine, status)
        self.line = line
        self.record = record
        where = f" at line {line}" if line is not None else f" at record {record}" if record is not None else ""
        super().__init__(f"{routine}: {self.message} (status {status}){where}")


def _check(routine, status, **where):
    if status != 0:
        raise Error(routine, status, **where)


def set_record_limit(max_records):
    """How many records one call of the interpreter may execute (0: no
    limit). A run that reaches it raises Error with status 151."""
    status, _ = _call("qvxstp", int(max_records))
    _check("qvxstp", status)


def _take_unit(unit):
    if unit is None:
        unit = _FIRST_UNIT
        while unit in _units_in_use:
            unit += 1
    _units_in_use.add(unit)
    return unit


class _UnitFile:
    """A file open on a unit, closed by close() or at the end of a with block."""

    _close_routine = None

    def __init__(self, open_routine, path, unit, file_status, read_only):
        self.path = os.fspath(path)
        self.unit = _take_unit(unit)
        status, _ = _call(open_routine, self.unit, self.path, file_status, 1 if read_only else 0)
        if status != 0:
            _units_in_use.discard(self.unit)
            raise Error(open_routine, status)
        self._open = True

    def close(self, keep=True):
        """Closes the file, keeping it or deleting it."""
        if not self._open:
            return
        self._open = False
        _units_in_use.discard(self.unit)
        status, _ = _call(self._close_routine, self.unit, 1 if keep else 2)
        _check(self._close_routine, status)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()
        return False


class Source(_UnitFile):
    """A source program, open for reading."""

    _close_routine = "qvbsqu"

    def __init__(self, path, unit=None):
        super().__init__("qvboqu", path, unit, 1, True)


class Program(_UnitFile):
    """An intermediate program file (800-byte records): a new one (replaced
    if it exists) to compile into, or an existing one to run."""

    _close_routine = "qvbsex"

    def __init__(self, path, unit=None, new=True):
        super().__init__("qvboex", path, unit, 3 if new else 1, False)

    def compile(self, source):
        """Compiles the source program (a path or an open Source) into this
        file; gives the number of source lines read."""
        if not isinstance(source, Source):
            with Source(source) as opened:
                return self.compile(opened)
        status, (_, _, lines) = _call("qvs1p1", source.unit, self.unit, 0)
        _check("qvs1p1", status, line=lines)
        return lines

    def run(self, store, on_command=None):
        """Runs the program against the store. Without on_command, an
        iterator of the commands it gives (their text without trailing
        blanks, "" for a bare RUN); the store may be read and set between
        them. With on_command, calls on_command(command, store) for each
        and returns at the end. A failing record raises Error (its record
        named)."""
        commands = self._commands(store)
        if on_command is None:
            return commands
        for command in commands:
            on_command(command, store)
        return None

    def _commands(self, store):
        counter = ctypes.c_int32(0)
        buffer = ctypes.create_string_buffer(COMMAND_WIDTH)
        while True:
            status, _ = _call("qva2pk", self.unit, store.unit, buffer, ctypes.byref(counter))
            _check("qva2pk", status, record=counter.value)
            command = _decode(buffer.raw)
            if not command and self._at_end_record(counter.value):
                return
            yield command

    def _at_end_record(self, record):
        # A blank command comes from the end record or from a bare RUN; the
        # record's tag tells them apart (a file that cannot be read is taken
        # to have ended).
        try:
            with open(self.path, "rb") as f:
                f.seek((record - 1) * PROGRAM_RECORD_LENGTH)
                return record < 1 or f.read(3) != b"RU:"
        except OSError:
            return True


def compile(source, program, unit=None):
    """Compiles the source program into a new intermediate file and gives
    it open (a Program, for a with block)."""
    opened = Program(program, unit=unit, new=True)
    try:
        opened.compile(source)
    except BaseException:
        opened.close()
        raise
    return opened


class Variable:
    """A variable as describe() and variables() give it."""

    __slots__ = ("name", "type", "dimension")

    def __init__(self, name, type, dimension):
        self.name = name
        self.type = type
        self.dimension = dimension

    @property
    def type_name(self):
        return TYPE_NAMES.get(self.type, "unknown")

    @property
    def is_array(self):
        return self.dimension > 0

    def __eq__(self, other):
        return isinstance(other, Variable) and (self.name, self.type, self.dimension) == (
            other.name, other.type, other.dimension)

    def __repr__(self):
        return f"Variable({self.name!r}, {self.type_name}, dimension={self.dimension})"


class Store:
    """A store file, open and attached: new=True a new, empty store (the
    file created, or emptied); new=False an existing one; None (the
    default) the existing one if the file exists, else a new one.
    close() or the end of a with block detaches it, keeping it complete
    on disk."""

    _DETACH_MODES = {"keep": 1, "remove": 2, "abandon": 3}

    def __init__(self, path, new=None, unit=None):
        self.path = os.fspath(path)
        if new is None:
            new = not os.path.exists(self.path)
        self.unit = _take_unit(unit)
        status, _ = _call("qvbkos", self.unit, self.path, 3 if new else 1, 0)
        if status != 0:
            _units_in_use.discard(self.unit)
            raise Error("qvbkos", status)
        status, _ = _call("qvbkis", self.unit, 1 if new else 2)
        if status != 0:
            _call("qvbkss", self.unit, 3)  # closes the unit again
            _units_in_use.discard(self.unit)
            raise Error("qvbkis", status)
        self._attached = True

    def close(self, mode="keep"):
        """Detaches the store: "keep" (complete on disk), "remove" (the file
        deleted) or "abandon" (kept without writing what is pending)."""
        if not self._attached:
            return
        self._attached = False
        _units_in_use.discard(self.unit)
        status, _ = _call("qvbkss", self.unit, self._DETACH_MODES[mode])
        _check("qvbkss", status)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()
        return False

    # ---- Describing and listing ----

    def describe(self, name):
        """The Variable of that name (Error status 1 when there is none)."""
        status, (_, dimension, type_code) = _call("qvbkdh", self.unit, name, 0, 0)
        _check("qvbkdh", status)
        return Variable(name, type_code, dimension)

    def __contains__(self, name):
        status, _ = _call("qvbkdh", self.unit, name, 0, 0)
        if status == _NO_SUCH_NAME:
            return False
        _check("qvbkdh", status)
        return True

    def variables(self):
        """Every variable of the store, oldest first."""
        found = []
        name = ctypes.create_string_buffer(NAME_WIDTH)
        position = 1
        while True:
            status, (_, _, dimension, type_code) = _call("qvxvar", self.unit, position, name, 0, 0)
            if status == _NO_VARIABLE:
                return found
            _check("qvxvar", status)
            found.append(Variable(_decode(name.raw), type_code, dimension))
            position += 1

    def names(self):
        """The names of every variable, oldest first."""
        return [v.name for v in self.variables()]

    def declare(self, name, dimension, type_code):
        """Declares the array NAME(dimension) of a type code (INTEGER, REAL,
        DOUBLE, COMPLEX or CHARACTER), every element undefined."""
        status, _ = _call("qvbkdm", self.unit, f"{name}({int(dimension)})", int(type_code))
        _check("qvbkdm", status)

    # ---- Reading ----

    def get(self, name):
        """The value of a variable or element NAME(index): int, float,
        complex or str; an array as a list, None for each element never
        assigned. Reading an element never assigned raises Error 9."""
        value = ctypes.c_double(0)
        status, (_, type_code) = _call("qvxldb", self.unit, name, ctypes.byref(value), 0)
        if status == _CHARACTER_VARIABLE:
            return self._text(name)
        if status == _NAME_IS_ARRAY:
            return self._array(name)
        _check("qvxldb", status)
        return self._number(name, type_code, value.value)

    __getitem__ = get

    def _number(self, name, type_code, value):
        if type_code == INTEGER:
            return int(value)  # every integer is exact in a double
        if type_code == COMPLEX:
            return self._complex(name)
        return value

    def _complex(self, name):
        parts = (ctypes.c_double * 2)()
        status, _ = _call("qvxlcx", self.unit, name, parts, 0)
        _check("qvxlcx", status)
        return complex(parts[0], parts[1])

    def _text(self, name):
        buffer = ctypes.create_string_buffer(VALUE_WIDTH)
        status, _ = _call("qvbklc", self.unit, name, buffer, 0)
        _check("qvbklc", status)
        return _decode(buffer.raw)

    def _array(self, name):
        described = self.describe(name)
        values = []
        for i in range(1, described.dimension + 1):
            try:
                values.append(self.get(f"{name}({i})"))
            except Error as e:
                if e.status != _UNDEFINED_ELEMENT:
                    raise
                values.append(None)
        return values

    # ---- Setting ----

    def set(self, name, value):
        """Sets a variable or element: an int (32 bits), a float (as a
        double: a double variable keeps it exactly), a complex, a str (the
        first 128 characters count), or for an array name a list or tuple
        of them (None leaves an element as it is). A number is converted to
        an existing variable's type, or refused with Error; a plain name
        that does not exist becomes a scalar of the value's type (int
        integer, float double, complex complex, str character)."""
        if isinstance(value, (list, tuple)):
            self._set_array(name, value)
        elif isinstance(value, bool) or isinstance(value, int):
            if not -2**31 <= value < 2**31:
                raise OverflowError(f"{name}: {value} does not fit a 32-bit integer")
            status, _ = _call("qvbksi", self.unit, name, int(value))
            _check("qvbksi", status)
        elif isinstance(value, float):
            number = ctypes.c_double(value)
            status, _ = _call("qvxsdb", self.unit, name, ctypes.byref(number))
            _check("qvxsdb", status)
        elif isinstance(value, complex):
            parts = (ctypes.c_double * 2)(value.real, value.imag)
            status, _ = _call("qvxscx", self.unit, name, parts)
            _check("qvxscx", status)
        elif isinstance(value, str):
            status, _ = _call("qvbksc", self.unit, name, value)
            _check("qvbksc", status)
        else:
            raise TypeError(f"{name}: a value of type {type(value).__name__} cannot be set")

    __setitem__ = set

    def _set_array(self, name, values):
        described = self.describe(name)
        if len(values) > described.dimension:
            raise ValueError(f"{name}: {len(values)} values for an array of dimension {described.dimension}")
        for i, v in enumerate(values, start=1):
            if v is not None:
                self.set(f"{name}({i})", v)
