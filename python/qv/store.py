"""Stores: a store file attached as a mapping of variable names to values."""

import ctypes
import os
from collections.abc import MutableMapping
from typing import Iterator, List, Optional, Sequence, Union

from . import _calls
from ._calls import call, check, decode, encode
from .errors import Error

# Type codes.
INTEGER = 3
REAL = 4
REAL_EXPONENT = 5  # a real written with an exponent; held like REAL
DOUBLE = 6
COMPLEX = 7
CHARACTER = 8
TYPE_NAMES = {INTEGER: "integer", REAL: "real", REAL_EXPONENT: "real", DOUBLE: "double", COMPLEX: "complex",
              CHARACTER: "character"}

VALUE_WIDTH = 128
NAME_WIDTH = 12

# Statuses the store acts on.
_NO_SUCH_NAME = 1
_NAME_IS_ARRAY = 5
_UNDEFINED_ELEMENT = 9
_CHARACTER_VARIABLE = 68
_NO_VARIABLE = 172  # QV_STATUS_NO_VARIABLE

Scalar = Union[int, float, complex, str]
Value = Union[Scalar, List[Optional[Scalar]]]
PathName = Union[str, "os.PathLike[str]"]


class Variable:
    """A variable as describe() and variables() give it."""

    __slots__ = ("name", "type", "dimension")

    def __init__(self, name: str, type: int, dimension: int) -> None:
        self.name = name
        self.type = type
        self.dimension = dimension

    @property
    def type_name(self) -> str:
        return TYPE_NAMES.get(self.type, "unknown")

    @property
    def is_array(self) -> bool:
        return self.dimension > 0

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Variable) and (self.name, self.type, self.dimension) == (
            other.name, other.type, other.dimension)

    def __hash__(self) -> int:
        return hash((self.name, self.type, self.dimension))

    def __repr__(self) -> str:
        return f"Variable({self.name!r}, {self.type_name}, dimension={self.dimension})"


class Store(MutableMapping):  # type: ignore[type-arg]
    """A store file, open and attached, as a mapping of names to values.

    new=True a new, empty store (the file created, or emptied); new=False
    an existing one; None (the default) the existing one if the file
    exists, else a new one.

    A store is one transaction, as a connection of Python's sqlite3 is in
    a with block: the end of the with block commits it (detaches in mode 1:
    everything set and every run's work is on disk) when the block ends
    normally, and rolls it back (mode 3: the file stays as it was at the
    attach) when the block ends with an exception or when a run on the
    store did not reach its end (a loop over program.run(store) left with
    break, a run that raised). A store whose file the attach created is
    removed by a rollback. close() does the same; close("keep"),
    close("abandon") and close("remove") say the mode themselves."""

    _DETACH_MODES = {"keep": 1, "remove": 2, "abandon": 3}

    def __init__(self, path: PathName, new: Optional[bool] = None, unit: Optional[int] = None) -> None:
        self.path = os.fspath(path)
        self._created = not os.path.exists(self.path)
        if new is None:
            new = self._created
        self.unit = _calls.take_unit(unit)
        self._attached = False
        self._unfinished_runs = 0
        status, _ = call("qvbkos", self.unit, _calls.path_bytes(self.path), 3 if new else 1, 0)
        if status != 0:
            _calls.free_unit(self.unit)
            raise _calls.error("qvbkos", status, self.path)
        status, _ = call("qvbkis", self.unit, 1 if new else 2)
        if status != 0:
            call("qvbkss", self.unit, 3)  # closes the unit again
            _calls.free_unit(self.unit)
            raise _calls.error("qvbkis", status, self.path)
        self._attached = True

    @property
    def in_transaction(self) -> bool:
        """Whether the store is attached (its transaction open)."""
        return self._attached

    def close(self, mode: Optional[str] = None) -> None:
        """Detaches the store: "keep" (commit: complete on disk), "abandon"
        (roll back: the file as it was at the attach, or as the last 8 MiB
        of changes that had to go out left it), "remove" (the file deleted),
        or by default "keep" unless a run on the store did not reach its
        end, then "abandon"."""
        if not self._attached:
            return
        if mode is None:
            mode = "abandon" if self._unfinished_runs else "keep"
        if mode == "abandon" and self._created:
            mode = "remove"  # no store was there before: rolled back, there is none
        code = self._DETACH_MODES[mode]
        self._attached = False
        _calls.free_unit(self.unit)
        status, _ = call("qvbkss", self.unit, code)
        check("qvbkss", status, self.path)

    def commit(self) -> None:
        """Detaches in mode 1: everything is on disk."""
        self.close("keep")

    def rollback(self) -> None:
        """Detaches in mode 3: the file keeps what it held at the attach."""
        self.close("abandon")

    def __enter__(self) -> "Store":
        return self

    def __exit__(self, kind: object, value: object, trace: object) -> None:
        self.close("abandon" if kind is not None else None)

    # Runs tell the store when they start and reach their end (program.py).
    def _run_started(self) -> None:
        self._unfinished_runs += 1

    def _run_ended(self) -> None:
        self._unfinished_runs -= 1

    # ---- Describing and listing ----

    def _name(self, name: str, routine: str) -> bytes:
        if not isinstance(name, str):
            raise TypeError(f"a variable's name is a str, not {type(name).__name__}")
        return encode(name, routine, name)

    def describe(self, name: str) -> Variable:
        """The Variable of that name (NameNotFoundError when there is none)."""
        status, (_, dimension, type_code) = call("qvbkdh", self.unit, self._name(name, "qvbkdh"), 0, 0)
        check("qvbkdh", status, name)
        return Variable(name, type_code, dimension)

    def __contains__(self, name: object) -> bool:
        if not isinstance(name, str):
            return False
        status, _ = call("qvbkdh", self.unit, self._name(name, "qvbkdh"), 0, 0)
        if status == _NO_SUCH_NAME:
            return False
        check("qvbkdh", status, name)
        return True

    def variables(self) -> List[Variable]:
        """Every variable of the store, oldest first."""
        return list(self._variables())

    def _variables(self) -> Iterator[Variable]:
        name = ctypes.create_string_buffer(NAME_WIDTH)
        position = 1
        while True:
            status, (_, _, dimension, type_code) = call("qvxvar", self.unit, position, name, 0, 0)
            if status == _NO_VARIABLE:
                return
            check("qvxvar", status)
            yield Variable(decode(name.raw), type_code, dimension)
            position += 1

    def names(self) -> List[str]:
        """The names of every variable, oldest first."""
        return [v.name for v in self._variables()]

    def __iter__(self) -> Iterator[str]:
        return iter(self.names())

    def __len__(self) -> int:
        return sum(1 for _ in self._variables())

    def declare(self, name: str, dimension: int, type_code: int) -> None:
        """Declares the array NAME(dimension) of a type code (INTEGER, REAL,
        DOUBLE, COMPLEX or CHARACTER), every element undefined."""
        text = self._name(f"{name}({int(dimension)})", "qvbkdm")
        status, _ = call("qvbkdm", self.unit, text, int(type_code))
        check("qvbkdm", status, name)

    # ---- Reading ----

    def __getitem__(self, name: str) -> Value:
        """The value of a variable or element NAME(index): int, float,
        complex or str; an array as a list, None for each element never
        assigned. A name that does not exist raises NameNotFoundError (a
        KeyError); reading an element never assigned raises Error 9."""
        encoded = self._name(name, "qvxldb")
        value = ctypes.c_double(0)
        status, (_, type_code) = call("qvxldb", self.unit, encoded, ctypes.byref(value), 0)
        if status == _CHARACTER_VARIABLE:
            return self._text(name, encoded)
        if status == _NAME_IS_ARRAY:
            return self._array(name)
        check("qvxldb", status, name)
        if type_code == INTEGER:
            return int(value.value)  # every integer is exact in a double
        if type_code == COMPLEX:
            return self._complex(name, encoded)
        return value.value

    def _complex(self, name: str, encoded: bytes) -> complex:
        parts = (ctypes.c_double * 2)()
        status, _ = call("qvxlcx", self.unit, encoded, parts, 0)
        check("qvxlcx", status, name)
        return complex(parts[0], parts[1])

    def _text(self, name: str, encoded: bytes) -> str:
        buffer = ctypes.create_string_buffer(VALUE_WIDTH)
        status, _ = call("qvbklc", self.unit, encoded, buffer, 0)
        check("qvbklc", status, name)
        return decode(buffer.raw)

    def _array(self, name: str) -> List[Optional[Scalar]]:
        values: List[Optional[Scalar]] = []
        for i in range(1, self.describe(name).dimension + 1):
            try:
                element = self[f"{name}({i})"]
            except Error as e:
                if e.status != _UNDEFINED_ELEMENT:
                    raise
                element = None
            assert not isinstance(element, list)
            values.append(element)
        return values

    # ---- Setting ----

    def __setitem__(self, name: str, value: Value) -> None:
        """Sets a variable or element: an int (32 bits), a float (as a
        double: a double variable keeps it exactly), a complex, a str (the
        first 128 characters count), or for an array name a list or tuple
        of them (None leaves an element as it is). A number is converted to
        an existing variable's type, or refused with Error; a plain name
        that does not exist becomes a scalar of the value's type (int
        integer, float double, complex complex, str character)."""
        if isinstance(value, (list, tuple)):
            self._set_array(name, value)
            return
        encoded = self._name(name, "qvbksi")
        if isinstance(value, int):  # bool too
            if not -2**31 <= value < 2**31:
                raise OverflowError(f"{name}: {value} does not fit a 32-bit integer")
            status, _ = call("qvbksi", self.unit, encoded, int(value))
            check("qvbksi", status, name)
        elif isinstance(value, float):
            number = ctypes.c_double(value)
            status, _ = call("qvxsdb", self.unit, encoded, ctypes.byref(number))
            check("qvxsdb", status, name)
        elif isinstance(value, complex):
            parts = (ctypes.c_double * 2)(value.real, value.imag)
            status, _ = call("qvxscx", self.unit, encoded, parts)
            check("qvxscx", status, name)
        elif isinstance(value, str):
            status, _ = call("qvbksc", self.unit, encoded, encode(value, "qvbksc", name))
            check("qvbksc", status, name)
        else:
            raise TypeError(f"{name}: a value of type {type(value).__name__} cannot be set")

    set = __setitem__

    def _set_array(self, name: str, values: Sequence[Optional[Scalar]]) -> None:
        described = self.describe(name)
        if len(values) > described.dimension:
            raise ValueError(f"{name}: {len(values)} values for an array of dimension {described.dimension}")
        for i, v in enumerate(values, start=1):
            if v is not None:
                self[f"{name}({i})"] = v

    def __delitem__(self, name: str) -> None:
        """A store cannot delete a variable: the library has no routine for
        it (a variable lives until its block ends, or for good)."""
        raise TypeError(f"{name}: a store cannot delete a variable")
