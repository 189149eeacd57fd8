"""Runtimes: each thread runs programs in a runtime of its own."""

import threading

import pytest

import qv


def test_threads_each_run_a_program_in_their_own_runtime(tmp_path):
    source = tmp_path / "p.qv"
    source.write_text("BEGIN\nI = 0\nWHILE (I < 200) DO\nI = I + 1\nRUN 'tick'\nENDDO\nEND\n")
    results, failures = {}, []

    def worker(n):
        try:
            with qv.Runtime():
                # The same unit in every thread: units belong to the runtime.
                with qv.compile(source, tmp_path / f"p{n}.qvi", unit=1) as program, \
                        qv.Store(tmp_path / f"s{n}.qvs", unit=2) as store:
                    store["TICKS"] = sum(1 for _ in program.run(store))
        except Exception as e:  # pragma: no cover - reported below
            failures.append(e)

    threads = [threading.Thread(target=worker, args=(n,)) for n in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures
    for n in range(4):
        with qv.Store(tmp_path / f"s{n}.qvs") as store:  # the process-wide runtime
            results[n] = store["TICKS"]
    assert results == {n: 200 for n in range(4)}


def test_a_runtime_current_in_another_thread_is_refused():
    runtime = qv.Runtime()
    taken, release = threading.Event(), threading.Event()

    def holder():
        with runtime:  # current here; deleted at the end of the block
            taken.set()
            release.wait()

    t = threading.Thread(target=holder)
    t.start()
    taken.wait()
    try:
        with pytest.raises(qv.Error) as raised:
            runtime.use()
        assert (raised.value.routine, raised.value.status) == ("qvxrtu", 181)
    finally:
        release.set()
        t.join()
    runtime.close()
    with pytest.raises(ValueError):
        runtime.use()
