"""The qv package's stores: values of every type read and set, arrays as
lists, describing and listing, errors, and files closed by with blocks."""

import errno
import math

import pytest

import qv


@pytest.fixture
def store(tmp_path):
    with qv.Store(tmp_path / "s.qvs", new=True) as s:
        yield s


@pytest.mark.parametrize("value", [0.1, 1e300, -2.5e-300, 5e-324, 1 / 3, -0.0, 123456789.123456789])
def test_a_double_reads_back_as_the_very_same_double(store, value):
    store["D"] = value
    assert store.describe("D").type == qv.DOUBLE
    read = store["D"]
    assert read == value and math.copysign(1, read) == math.copysign(1, value)


def test_numbers_are_converted_to_an_existing_variables_type(store):
    store["N"] = 1
    store["R"] = 0.0
    store.declare("A", 2, qv.REAL)
    store["R"] = 0.5
    assert store.describe("R").type == qv.DOUBLE  # a float makes a double
    store["N"] = 7.9
    assert store["N"] == 7 and isinstance(store["N"], int)
    store["A(1)"] = 0.1
    assert store["A(1)"] == float.fromhex("0x1.99999ap-4")  # the real nearest 0.1, exactly as held
    store["Z"] = 1.5 - 2j
    store["Z"] = 3
    assert store["Z"] == 3 + 0j


@pytest.mark.parametrize("name, value, routine, status", [
    ("N", 3e9, "qvxsdb", 18),              # beyond the integer limits
    ("A(1)", 1e39, "qvxsdb", 18),          # beyond the real limits
    ("Z", 1.0, "qvxsdb", 17),              # a double to a complex
    ("D", 1 + 1j, "qvxscx", 17),           # a complex to a double
    ("A(1)", 1e39 + 0j, "qvxscx", 18),
    ("T", 1, "qvbksi", 43),                # a number to a character variable
    ("N", "text", "qvbksc", 27),           # a text to a numeric one
    ("A(3)", 1.0, "qvxsdb", 49),           # beyond the dimension
    ("1X", 1.0, "qvxsdb", 65),             # not a name
])
def test_a_refused_set_raises_error_and_changes_nothing(store, name, value, routine, status):
    store["N"] = 5
    store["Z"] = 1 + 2j
    store["D"] = 0.25
    store["T"] = "text"
    store.declare("A", 2, qv.REAL)
    before = {v.name: store[v.name] for v in store.variables()}
    with pytest.raises(qv.Error) as raised:
        store[name] = value
    assert (raised.value.routine, raised.value.status) == (routine, status)
    assert raised.value.message == qv.status_message(routine, status)
    assert str(raised.value) == f"{routine}: {name}: {raised.value.message} (status {status})"
    assert {v.name: store[v.name] for v in store.variables()} == before


def test_ints_beyond_32_bits_are_refused_before_the_library(store):
    with pytest.raises(OverflowError):
        store["N"] = 2**31
    assert "N" not in store


def test_complex_and_text_values(store):
    store["Z"] = 1.5 - 2j
    assert store["Z"] == 1.5 - 2j and isinstance(store["Z"], complex)
    store["T"] = "a text  "
    assert store["T"] == "a text"
    store["T"] = "é" * 130  # Latin-1; the first 128 characters count
    assert store["T"] == "é" * 128


def test_arrays_read_and_set_as_lists(store):
    store.declare("D", 3, qv.DOUBLE)
    store.declare("Z", 2, qv.COMPLEX)
    store.declare("T", 2, qv.CHARACTER)
    store["D"] = [0.1, None, 2.5]
    store["Z"] = (1j, 2)
    store["T"] = ["one"]
    assert store["D"] == [0.1, None, 2.5]
    assert store["Z"] == [1j, 2 + 0j]
    assert store["T"] == ["one", ""]
    assert store["D(3)"] == 2.5
    with pytest.raises(qv.Error) as raised:
        store["D(2)"]
    assert raised.value.status == 9
    with pytest.raises(ValueError):
        store["D"] = [1.0, 2.0, 3.0, 4.0]  # nothing is written
    assert store["D"] == [0.1, None, 2.5]


def test_describe_list_and_contains(store):
    store["N"] = 1
    store.declare("A", 4, qv.COMPLEX)
    store["T"] = "x"
    assert store.variables() == [qv.Variable("N", qv.INTEGER, 0), qv.Variable("A", qv.COMPLEX, 4),
                                 qv.Variable("T", qv.CHARACTER, 0)]
    assert store.names() == ["N", "A", "T"]
    a = store.describe("A")
    assert (a.type_name, a.dimension, a.is_array) == ("complex", 4, True)
    assert "A" in store and "B" not in store
    with pytest.raises(qv.NameNotFoundError) as raised:
        store.describe("B")
    assert (raised.value.routine, raised.value.status) == ("qvbkdh", 1)
    with pytest.raises(KeyError) as raised:
        store["B"]
    assert (raised.value.routine, raised.value.status, raised.value.message, raised.value.name) == (
        "qvxldb", 1, "no variable of that name exists", "B")
    assert str(raised.value) == "qvxldb: B: no variable of that name exists (status 1)"


def test_a_store_closed_by_its_with_block_is_complete_on_disk(tmp_path):
    path = tmp_path / "kept.qvs"
    with qv.Store(path) as s:  # created: the file did not exist
        s["D"] = 0.1
        unit = s.unit
    with qv.Store(path, unit=unit) as again:  # the unit is free again
        assert again["D"] == 0.1
        again.close("remove")
    assert not path.exists()
    with pytest.raises(OSError) as raised:
        qv.Store(path, new=False)
    assert (raised.value.routine, raised.value.status) == ("qvbkos", 2)
    assert (raised.value.errno, raised.value.filename) == (errno.ENOENT, str(path))


def test_status_messages_come_from_the_librarys_table():
    assert qv.status_message("qvbkis", 80) == "four stores are already attached"
    assert qv.status_message("qvbksi_", 0) == "success"
    assert qv.status_message("nosuch", 1) == "unknown status"


# ---- The mapping ----

def test_a_store_is_a_mutable_mapping_of_names_to_values(store):
    import collections.abc
    assert isinstance(store, collections.abc.MutableMapping)
    assert len(store) == 0 and list(store) == []
    store["N"] = 1
    store["T"] = "x"
    store.declare("A", 2, qv.DOUBLE)
    store["A(2)"] = 0.5
    assert list(store) == ["N", "T", "A"] and len(store) == 3
    assert list(store.keys()) == ["N", "T", "A"]
    assert list(store.values()) == [1, "x", [None, 0.5]]
    assert dict(store.items()) == {"N": 1, "T": "x", "A": [None, 0.5]}
    assert store.get("N") == 1 and store.get("NOPE") is None and store.get("NOPE", 7) == 7
    assert "N" in store and "NOPE" not in store and 3 not in store
    store.update({"N": 2, "M": 3})
    assert (store["N"], store["M"]) == (2, 3)
    with pytest.raises(TypeError, match="cannot delete"):
        del store["N"]
    assert store["N"] == 2


@pytest.mark.parametrize("action", [
    lambda s: s.__setitem__("T", "a € sign"),       # a value
    lambda s: s.__setitem__("€", 1),                # a name
    lambda s: s.__getitem__("€"),
])
def test_a_str_beyond_latin_1_raises_a_text_error_naming_the_variable(store, action):
    store["T"] = "kept"
    with pytest.raises(qv.TextError) as raised:
        action(store)
    assert isinstance(raised.value, (qv.Error, ValueError)) and "€" in str(raised.value)
    assert raised.value.name in ("T", "€")
    assert dict(store) == {"T": "kept"}


def test_every_byte_reads_back_as_the_same_latin_1_character(store):
    text = "".join(chr(c) for c in range(1, 256) if c != 32)[:128]
    store["T"] = text
    assert store["T"] == text


# ---- The exceptions ----

def test_the_exceptions_form_a_hierarchy_and_pickle(store, tmp_path):
    import pickle
    caught = []
    for action in (lambda: store["NOPE"],
                   lambda: qv.Store(tmp_path / "no" / "s.qvs"),
                   lambda: store.__setitem__("1X", 1),
                   lambda: store.__setitem__("T", "€")):
        with pytest.raises(qv.Error) as raised:
            action()
        caught.append(raised.value)
    missing, no_file, refused, text = caught
    assert isinstance(missing, KeyError) and missing.args == ("NOPE",)
    assert isinstance(no_file, OSError) and (no_file.errno, no_file.filename) == (errno.ENOENT,
                                                                                 str(tmp_path / "no" / "s.qvs"))
    assert "no such file or directory" in str(no_file)
    assert type(refused) is qv.Error and refused.status == 65
    assert isinstance(text, ValueError)
    for e in caught:
        again = pickle.loads(pickle.dumps(e))
        assert type(again) is type(e) and str(again) == str(e) and again.args == e.args
        assert (again.routine, again.status, again.message, again.name) == (e.routine, e.status, e.message, e.name)
    assert pickle.loads(pickle.dumps(no_file)).errno == errno.ENOENT
