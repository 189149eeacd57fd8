"""Runtimes: a thread's own units, stores and record limit."""

from typing import Optional

from ._calls import call, check

_PROCESS_WIDE = 0
_CURRENT_ELSEWHERE = 181


class Runtime:
    """A runtime of its own (qvxrtn): units, stores, record limit and
    caches apart from every other runtime's, so that several threads can
    each run programs at the same time. A thread that never uses one works
    on the process-wide runtime, which such threads share one call at a
    time.

    with Runtime() as runtime: makes it current in the calling thread for
    the block (every file, store and run made there belongs to it) and at
    the end makes the process-wide runtime current again and deletes it.
    use() makes it current for good, close() deletes it (its files are
    closed without writing: close the stores first)."""

    def __init__(self) -> None:
        status, (handle,) = call("qvxrtn", 0)
        check("qvxrtn", status)
        self.handle: Optional[int] = handle

    def use(self) -> None:
        """Makes the runtime current in the calling thread (Error 181 when
        it is current in another thread)."""
        if self.handle is None:
            raise ValueError("the runtime was deleted")
        status, _ = call("qvxrtu", self.handle)
        check("qvxrtu", status)

    @staticmethod
    def use_process_wide() -> None:
        """Makes the process-wide runtime current in the calling thread."""
        status, _ = call("qvxrtu", _PROCESS_WIDE)
        check("qvxrtu", status)

    def close(self) -> None:
        """Deletes the runtime; when it is current in the calling thread,
        the process-wide runtime becomes current there first."""
        if self.handle is None:
            return
        status, _ = call("qvxrtd", self.handle)
        if status == _CURRENT_ELSEWHERE:
            # qvxrtu of a runtime current in the calling thread succeeds,
            # of one current in another it does not.
            status, _ = call("qvxrtu", self.handle)
            check("qvxrtd", _CURRENT_ELSEWHERE if status else 0)
            self.use_process_wide()
            status, _ = call("qvxrtd", self.handle)
        check("qvxrtd", status)
        self.handle = None

    def __enter__(self) -> "Runtime":
        self.use()
        return self

    def __exit__(self, kind: object, value: object, trace: object) -> None:
        self.use_process_wide()
        self.close()
