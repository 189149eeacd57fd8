"""One diagnostic of a compile, as the library gives it (qvxdgi)."""

from dataclasses import dataclass

SEVERITIES = {1: "error", 2: "warning", 3: "note"}


@dataclass(frozen=True)
class Diagnostic:
    """An error, warning or note of a compile: its line (from 1), first and
    last column (from 1, inclusive; 0 and 0 when it concerns no single
    place on the line), severity ("error", "warning" or "note"), name (a
    warning's stable name as the qv tool's -W option spells it without
    "-W", "" for errors and notes) and message (the reason, as the qv tool
    prints it)."""

    line: int
    first_column: int
    last_column: int
    severity: str
    name: str
    message: str

    @property
    def column(self) -> int:
        return self.first_column

    def __str__(self) -> str:
        place = f"{self.line}:{self.first_column}" if self.first_column else f"{self.line}"
        option = f" [-W{self.name}]" if self.name else ""
        return f"{place}: {self.severity}: {self.message}{option}"
