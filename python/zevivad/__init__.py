"""zevivad from Python: the calculation of zevivad by the names of its fields.

A short guide:

    import zevivad
    deck = zevivad.Deck.read("examples/container_ship.dat")
    deck["B"]                       # 32.0, the value as read
    wider = deck.replace(B=33.0)    # the fields' characters replaced, as zevivad-sweep does
    result = zevivad.run(wider)
    result.speeds["PDk_kW"]         # the delivered powers, as ZEVIVAD.TMP holds them
    result.to_pandas()              # a DataFrame indexed by V_kn, where pandas is importable
    table = zevivad.sweep(deck, {"xB": "0.95:1.05:0.05", "P": [4.8, 5.1]})
    table.best("PDk", 20)           # the variant with the least PDk at 20 kn

Every run is made by zevivad-worker processes, never in the interpreter: a
deck that faults ends its worker, which is replaced, and raises RunFailure
here. The errors are zevivad.Error with .code and .message:

    DeckError     the deck cannot be read (F codes, IJ outside 1 to 13)
    RangeError    a speed range that never ends (DV <= 0)
    DiagramError  the open-water diagram cannot be fitted
    RunFailure    a run-time failure (M codes): .report, .speeds_done, .partial

Values are the exact doubles: a speed's results are what the scratch file's
text reads back to, bit for bit what zevivad-export --json gives.
"""

from __future__ import annotations

import json
import os
import shutil
import subprocess
import threading

from . import _zevivad

try:  # numpy where it is importable, tuples otherwise
    import numpy as _numpy
except ImportError:  # pragma: no cover - depends on the machine
    _numpy = None

__all__ = ["Deck", "Result", "Error", "DeckError", "RangeError", "DiagramError", "RunFailure", "run", "trace",
           "sweep", "bseries", "catalogue", "COLUMNS"]

#: The columns of a speed's results, as zevivad-export names them.
COLUMNS = tuple(_zevivad.result_columns())

_CATALOGUE = tuple(json.loads(_zevivad.catalogue_json())["fields"])


def catalogue():
    """Every field of the cards K1 to K9 as zevivad-serve's /api/catalogue gives it: name, card ("K3"),
    first, last, edit, kind, unit, usedUnit, meaning, notPositive, default, typedPerUsed, point, study."""
    return [dict(row) for row in _CATALOGUE]


# ---- errors ------------------------------------------------------------------------


class Error(Exception):
    """A run or a deck that zevivad ends: .code (F6103, M6201, IJ, ...) and .message."""

    def __init__(self, code, message):
        super().__init__(f"{code}: {message}")
        self.code = code
        self.message = message


class DeckError(Error):
    """A deck that cannot be read: a field, the end of the file, IJ outside 1 to 13."""


class RangeError(Error):
    """A speed range that never ends (GRESKA NA KARTICI K2 : DV <= 0)."""


class DiagramError(Error):
    """An open-water diagram that cannot be fitted (GRESKA U OPISU KT-KQ-JO DIJAGRAMA)."""


class RunFailure(Error):
    """A run-time failure: .report (zevivad's text on the error output), .speeds_done, .partial, and
    .failure, the failure as zevivad-serve and zevivad-trace give it: code, report, exitStatus,
    speedsDone."""

    def __init__(self, code, message, report, speeds_done, partial, failure=None):
        super().__init__(code, message)
        self.report = report
        self.speeds_done = speeds_done
        self.partial = partial
        self.failure = failure


# ---- the deck ------------------------------------------------------------------------


def _text(value):
    """A deck's bytes as text, one character a byte (ISO-8859-1), so that nothing is lost."""
    return value.decode("latin-1")


def _bytes(text):
    return text.encode("latin-1") if isinstance(text, str) else bytes(text)


def _title(raw):
    """A title's bytes as the letters they stand for, as zevivad's programs show them: each valid
    UTF-8 sequence as it is, every other byte as its ISO-8859-2 letter."""
    return _zevivad.utf8_text(raw)


class Deck:
    """A deck of nine fixed-column cards, read exactly as zevivad reads it.

    Deck.read(path) or Deck.parse(text) read one; Deck.new(**values) makes one
    from the catalogue's names; deck.replace(**values) varies one. deck[name]
    is a field's value as read, deck.text() the cards themselves.
    """

    def __init__(self, data, name="deck.dat"):
        self._bytes = _bytes(data)
        self.name = name
        parsed = _zevivad.parse_deck(self._bytes, name)
        if "values" not in parsed:
            raise DeckError(parsed["code"], parsed["message"])
        self._values = parsed["values"]

    @classmethod
    def read(cls, path):
        """The deck in the file path, named by its file name as zevivad is answered in its directory; a
        file that cannot be opened is a DeckError (F6414, F6416)."""
        read = _zevivad.read_deck_file(os.fsdecode(path))
        if "data" not in read:
            raise DeckError(read["code"], read["message"])
        data = read["data"]
        # Named as typed in its own directory: the prompt takes 30 columns.
        return cls(data, os.path.basename(str(path)))

    @classmethod
    def parse(cls, text, name="deck.dat"):
        """The deck of a text (str, one character a byte, or bytes)."""
        return cls(text, name)

    @classmethod
    def new(cls, name="deck.dat", **values):
        """A deck from the catalogue's names: Deck.new(objectTitle="SHIP", LWL=205, B=32, ..., Jo=[...],
        KTm=[...], KQm10=[...]). IJ is the lists' length when not given; a name not given is blank,
        as on a card. An unknown name, or a value that does not fit its field, is a ValueError that
        names the field, its card and columns."""
        lists = {key: values.pop(key) for key in ("Jo", "KTm", "KQm10") if key in values}
        if lists and "IJ" not in values:
            values["IJ"] = max(len(v) for v in lists.values())
        for key, points in lists.items():
            for i, v in enumerate(points, start=1):
                values[f"{key}({i})"] = v
        return cls(_zevivad.new_deck(name, values), name)

    def __getitem__(self, field):
        """A field's value as read: a number, or a title's text."""
        if field not in self._values:
            raise KeyError(field)
        value = self._values[field]
        return _title(value).rstrip() if isinstance(value, bytes) else value

    def __eq__(self, other):
        return isinstance(other, Deck) and self._bytes == other._bytes

    def __hash__(self):
        return hash(self._bytes)

    def __repr__(self):
        return f"<zevivad.Deck {self.name!r}: {self['objectTitle']!r}>"

    def text(self):
        """The cards as text, one character a byte: Deck.parse(deck.text()) == deck."""
        return _text(self._bytes)

    def data(self):
        """The cards as bytes."""
        return self._bytes

    def replace(self, **values):
        """A new deck with the fields' characters replaced exactly as zevivad-sweep writes a variant:
        deck.replace(B=33.0, P=5.1), and the sweep's scales xL, xB, xT and the pitch ratio PD. A field
        set twice (B with xB, P with PD) is a ValueError, as the sweep refuses it."""
        return Deck(_zevivad.variant_text(self._bytes, self.name, list(values.items())), self.name)

    def with_bseries(self, points=13):
        """The deck with its K7 to K9 the Wageningen B-series diagram of its own Z, AE/A0 and P/D."""
        return Deck(_zevivad.with_bseries(self._bytes, self["Z"], self["AEA0"], self["P"] / self["D"], points),
                    self.name)

    def _checked(self):
        return json.loads(_asked("check", self)["body"])

    def fields(self):
        """The rows of zevivad-check --json's fields: each the catalogue's row (catalogue()) with what the
        deck holds there: columns (where the reader found it), text, read, used, origin."""
        return self._checked()["fields"]

    def check(self):
        """The findings of zevivad-check on the deck: level, code, card, columns, message."""
        return self._checked()["findings"]


# ---- runs ------------------------------------------------------------------------------


class Result:
    """The run of a deck: .speeds (column -> values), .fits, .report and .scratch (the bytes of
    ZEVIVAD.PRT and ZEVIVAD.TMP that zevivad writes), .failure (None for a complete run)."""

    def __init__(self, scratch, report, fits, failure=None, values=b""):
        self.scratch = scratch
        self.report = report
        self.failure = failure
        # Each number the double its text reads back to: as the worker read
        # the scratch file back, or from its text (correctly rounded).
        words = scratch.split()
        count = len(words) // len(COLUMNS)
        words = words[:count * len(COLUMNS)]
        if _numpy is not None:
            if len(values) == count * len(COLUMNS) * 8:
                table = _numpy.frombuffer(values, dtype=_numpy.float64).reshape(count, len(COLUMNS)).copy()
            else:
                table = _numpy.array(words, dtype=_numpy.float64).reshape(count, len(COLUMNS))
            self.speeds = {name: table[:, j] for j, name in enumerate(COLUMNS)}
        else:
            values = [float(w) for w in words]
            self.speeds = {name: tuple(values[j::len(COLUMNS)]) for j, name in enumerate(COLUMNS)}
        self.fits = None
        if fits:
            m = int(fits[0])
            self.fits = {"M": m, "jOfKTJ2": list(fits[1:1 + m]), "ktOfJ": list(fits[1 + m:1 + 2 * m]),
                         "kqOfJ": list(fits[1 + 2 * m:1 + 3 * m])}

    def __len__(self):
        return len(self.speeds["V_kn"])

    def to_pandas(self):
        """The speeds as a pandas DataFrame indexed by V_kn."""
        import pandas
        frame = pandas.DataFrame({name: list(values) for name, values in self.speeds.items()})
        return frame.set_index("V_kn")


_pool = None
_pool_lock = threading.Lock()


def _workers():
    global _pool
    with _pool_lock:
        if _pool is None:
            _pool = _zevivad.Pool(os.path.join(_bin(), "zevivad-worker"), len(os.sched_getaffinity(0)))
        return _pool


def _asked(kind, deck, **options):
    """The answer of zevivad-worker to a request of kind about the deck; a deck that zevivad ends
    before its speeds raises as run() raises, a mistake in the request is an Error of kind."""
    answer = _workers().ask(kind, deck.name, deck.data(), json.dumps(options) if options else "")
    _raise_refused(answer["end"], answer["code"], answer["error"])
    if answer["status"] != 200:
        raise Error(kind, answer["error"])
    return answer


def _raise_refused(end, code, report):
    """The error of a deck that zevivad refuses, or that fails as it is read."""
    refused = {"point-count": (DeckError, "IJ"), "never-ending-range": (RangeError, "DV"),
               "failed-fit": (DiagramError, "diagram")}
    if end in refused:
        kind, name = refused[end]
        raise kind(name, code)
    if end == "failure" and not code.startswith("M"):
        raise DeckError(code, report)


def run(deck):
    """The run of a deck as zevivad runs it (a Deck, or a path): a Result, or the Error it ends with."""
    if not isinstance(deck, Deck):
        deck = Deck.read(deck)
    answer = _workers().run(deck.name, deck.data())
    errors = answer.errors.decode("latin-1")
    _raise_refused(answer.end, answer.code, errors)
    if answer.end == "failure":
        partial = Result(answer.scratch, answer.report, [])
        failure = RunFailure(answer.code, " ".join(errors.split()), errors, len(partial), partial,
                             json.loads(answer.body)["failure"])
        partial.failure = failure
        raise failure
    return Result(answer.scratch, answer.report, answer.fits, values=answer.speeds)


# ---- the companions -------------------------------------------------------------------


def _bin():
    """Where zevivad-worker and the companion programs are: $ZEVIVAD_BIN, the build tree or the
    prefix beside this package, or the PATH."""
    here = os.path.dirname(os.path.abspath(__file__))
    for directory in (os.environ.get("ZEVIVAD_BIN"), os.path.join(here, "..", ".."),
                      os.path.join(here, "..", "..", "..", "..", "bin")):
        if directory and os.path.exists(os.path.join(directory, "zevivad-worker")):
            return directory
    found = shutil.which("zevivad-worker")
    if found:
        return os.path.dirname(found)
    raise Error("bin", "the companion programs of zevivad are not found; set ZEVIVAD_BIN")


def _program(name, arguments, deck):
    """A companion run to its end on the deck, handed to it in memory (nothing is stored on disk)
    as the file DECK names in arguments; Ctrl-C ends it (and its workers) and raises
    KeyboardInterrupt."""
    fd = os.memfd_create("deck", os.MFD_CLOEXEC)
    try:
        os.write(fd, deck.data())
        os.lseek(fd, 0, os.SEEK_SET)
        words = [f"/dev/fd/{fd}" if a == "DECK" else a for a in arguments]
        process = subprocess.Popen([os.path.join(_bin(), name)] + words, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, pass_fds=(fd,))
    finally:
        os.close(fd)
    try:
        out, err = process.communicate()
    except BaseException:
        process.terminate()
        process.wait()
        raise
    return subprocess.CompletedProcess(process.args, process.returncode, out, err)


def _by_name(quantities):
    return {q["name"]: q["value"] for q in quantities}


def trace(deck, speed=None):
    """The trace's quantities by symbol: {"quantities": {...}, "speeds": [{"V", "quantities"}], "failure"},
    as zevivad-trace --json gives them; speed (kn) only that speed of the range."""
    if not isinstance(deck, Deck):
        deck = Deck.read(deck)
    j = json.loads(_asked("trace", deck, speeds=[float(speed)] if speed is not None else [])["body"])
    return {"quantities": _by_name(j["quantities"]),
            "speeds": [{"V": s["V"], "quantities": _by_name(s["quantities"])} for s in j["speeds"]],
            "failure": j.get("failure")}


def _best(columns, qty, speed, maximise):
    """The variant by the sweep's rules (the library's): ok, no warning, the least (or greatest) qty
    at speed."""
    found = _zevivad.best_variant(columns, qty, float(speed), bool(maximise))
    if found is None:
        return None
    variant, value, _ = found
    row = list(columns["variant"]).index(variant)
    parameters = [c for c in columns if c not in ("variant", "status", "warnings") and c not in COLUMNS]
    best = {"variant": variant, qty: value}
    for p in parameters:
        best[p] = columns[p][row]
    return best


class SweepColumns(dict):
    """The sweep's table as a dict of columns, where pandas is not importable."""

    def best(self, qty, speed, maximise=False):
        """The variant with the least (maximise: greatest) qty at speed kn of those ok without a warning."""
        return _best(self, qty, speed, maximise)


def sweep(deck, params, jobs=None, diagram=None):
    """The table of zevivad-sweep over params (name -> values or "FROM:TO:STEP", exact decimals, the
    scales xL, xB, xT and PD among them); a DataFrame where pandas is importable, else a dict of
    columns, each with best(qty, speed, maximise=False). diagram="bseries" as --diagram bseries."""
    if not isinstance(deck, Deck):
        deck = Deck.read(deck)
    arguments = ["--quiet"]
    if jobs is not None:
        arguments += ["--jobs", str(int(jobs))]
    if diagram is not None:
        arguments += ["--diagram", diagram]
    parameters = []
    for name, values in params.items():
        text = values if isinstance(values, str) else ",".join(
            _zevivad.setting_text(v) for v in values)
        parameters.append(f"{name}={text}")
    done = _program("zevivad-sweep", arguments + ["--format", "binary", "DECK"] + parameters, deck)
    if done.returncode == 2:
        raise ValueError(done.stderr.decode("utf-8", "replace").strip())
    if not _whole_table(done.stdout):
        # A sweep that ended before its end (a write that failed, a kill).
        raise Error("sweep", done.stderr.decode("utf-8", "replace").strip() or "the sweep's table is not whole")
    # The frame's numbers live in this buffer, writable as a frame's are.
    return _table(bytearray(done.stdout))


def _whole_table(data):
    """Whether the binary table ends with its trailer: its texts' offset inside it, after the header."""
    import struct
    if len(data) < 16 or data.find(b"\n") < 0:
        return False
    records, offset = struct.unpack("<qq", bytes(data[-16:]))
    return 0 <= records and data.find(b"\n") < offset <= len(data) - 24


def _table(data):
    """The sweep's binary table (zevivad-sweep --format binary) as its columns; with pandas a
    DataFrame whose numbers are the table's own memory, not a copy."""
    import struct
    newline = data.find(b"\n")
    header = data[:newline].decode("latin-1").split(",")
    records, offset = struct.unpack("<qq", bytes(data[-16:]))
    parameters = header[1:header.index("status")]
    count = struct.unpack_from("<q", data, offset)[0]
    texts, at = [], offset + 8
    for _ in range(count):
        n = struct.unpack_from("<q", data, at)[0]
        texts.append(bytes(data[at + 8:at + 8 + n]).decode("latin-1"))
        at += 8 + n
    numbers = parameters + list(COLUMNS)
    width = len(numbers) + 3  # the doubles, then variant, status and warnings
    start = newline + 1
    if _numpy is not None:
        doubles = _numpy.frombuffer(data, dtype="<f8", count=records * width, offset=start).reshape(records, width)
        integers = _numpy.frombuffer(data, dtype="<i8", count=records * width, offset=start).reshape(records, width)
        variant, status, warnings = (integers[:, len(numbers) + k] for k in range(3))
        try:
            import pandas
        except ImportError:
            pandas = None
        if pandas is not None:
            frame = _SweepFrame(doubles[:, :len(numbers)], columns=numbers, copy=False)
            frame.insert(0, "variant", variant.copy())
            frame.insert(1 + len(parameters), "status", pandas.Categorical.from_codes(status, texts))
            frame.insert(2 + len(parameters), "warnings", pandas.Categorical.from_codes(warnings, texts))
            return frame
        columns = SweepColumns()
        columns["variant"] = [int(v) for v in variant]
        for j, name in enumerate(parameters):
            columns[name] = doubles[:, j].copy()
        columns["status"] = [texts[i] for i in status]
        columns["warnings"] = [texts[i] for i in warnings]
        for j, name in enumerate(COLUMNS):
            columns[name] = doubles[:, len(parameters) + j].copy()
        return columns
    record = struct.Struct("<" + "d" * len(numbers) + "qqq")
    values = [record.unpack_from(data, start + k * record.size) for k in range(records)]
    columns = SweepColumns()
    columns["variant"] = [v[len(numbers)] for v in values]
    for j, name in enumerate(parameters):
        columns[name] = [v[j] for v in values]
    columns["status"] = [texts[v[len(numbers) + 1]] for v in values]
    columns["warnings"] = [texts[v[len(numbers) + 2]] for v in values]
    for j, name in enumerate(COLUMNS):
        columns[name] = [v[len(parameters) + j] for v in values]
    return columns


try:
    import pandas as _pandas

    class _SweepFrame(_pandas.DataFrame):
        """The sweep's table as a DataFrame, with best()."""

        @property
        def _constructor(self):
            return _SweepFrame

        def best(self, qty, speed, maximise=False):
            """The variant with the least (maximise: greatest) qty at speed kn of those ok without a warning."""
            return _best({c: list(self[c]) for c in self.columns}, qty, speed, maximise)
except ImportError:  # pragma: no cover - depends on the machine
    _SweepFrame = None


def bseries(Z, AEA0, PD, points=13):
    """The Wageningen B-series diagram (J, KT, 10KQ) of the screw, as the cards hold the values."""
    J, KT, KQ10 = _zevivad.bseries(float(Z), float(AEA0), float(PD), points)
    return tuple(float(x) for x in J), tuple(float(x) for x in KT), tuple(float(x) for x in KQ10)
