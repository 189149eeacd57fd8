"""A store is one transaction, as a connection of Python's sqlite3 is:
committed when its with block ends normally, rolled back on an exception
or a run that did not reach its end."""

import pytest

import qv

PROGRAM = "BEGIN\nDIMI4 B(2)\nN = N + 1\nRUN 'next'\nN = N + 1\nEND\n"


@pytest.fixture
def committed(tmp_path):
    """A program and a store committed with N = 0."""
    source = tmp_path / "p.qv"
    source.write_text(PROGRAM)
    program = qv.compile(source, tmp_path / "p.qvi")
    store = tmp_path / "s.qvs"
    with qv.Store(store, new=True) as s:
        s["N"] = 0
    yield program, store
    program.close()


class GivesUp(Exception):
    pass


def stop_by_break(program, path):
    with qv.Store(path) as store:
        for _ in program.run(store):
            break


def stop_by_exception(program, path):
    with pytest.raises(GivesUp):
        with qv.Store(path) as store:
            store["N"] = 100

            def on_command(command, store):
                raise GivesUp()
            program.run(store, on_command)


def stop_in_the_middle(program, path):
    with qv.Store(path) as store:
        commands = program.run(store)
        next(commands)
        store["N"] = 7


def stop_at_the_record_limit(program, path):
    qv.set_record_limit(2)
    try:
        with qv.Store(path) as store:
            with pytest.raises(qv.RunError):
                list(program.run(store))
    finally:
        qv.set_record_limit(0)


def test_three_hundred_early_stops_leave_the_store_byte_identical(committed):
    program, path = committed
    before = path.read_bytes()
    stops = [stop_by_break, stop_by_exception, stop_in_the_middle, stop_at_the_record_limit]
    for i in range(300):
        stops[i % len(stops)](program, path)
        assert path.read_bytes() == before, f"stop {i} ({stops[i % len(stops)].__name__})"
    # A run that reaches its end commits: the store was never left in a block.
    with qv.Store(path) as store:
        assert list(program.run(store)) == ["next"]
    with qv.Store(path) as store:
        assert dict(store) == {"N": 2}


def test_a_with_block_commits_and_an_explicit_mode_is_obeyed(committed):
    program, path = committed
    with qv.Store(path) as store:
        store["M"] = 1
    with qv.Store(path) as store:
        assert store["M"] == 1
        for _ in program.run(store):
            break
        store.commit()  # asked for: the run's state is kept
    with qv.Store(path) as store:
        assert store["N"] == 1 and "B" in store  # kept inside the block, as asked
        store.rollback()


def test_a_new_store_rolled_back_is_gone(tmp_path):
    path = tmp_path / "new.qvs"
    with pytest.raises(GivesUp):
        with qv.Store(path) as store:
            store["N"] = 1
            raise GivesUp()
    assert not path.exists()
