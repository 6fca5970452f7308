"""A study of zevivad-sweep as a table, and its best variant by the library's rules."""

from __future__ import annotations

import warnings
from typing import Any, Mapping, Optional, Sequence, Union

from . import _zevivad
from ._deck import Deck
from ._errors import Error, StudyWarning
from ._run import COLUMNS, _numpy
from ._processes import _program


class SweepColumns(dict):
    """The sweep's table as a dict of columns, where pandas is not importable."""

    def best(self, qty: str, speed: float, maximise: bool = False) -> Optional[dict[str, Any]]:
        """The variant with the least (maximise: greatest) qty at speed kn of those ok without a warning,
        with its parameters, by the library's ranking; None when no variant is so, a ValueError for a
        speed that is none of the study's deck."""
        return _zevivad.best_variant(self, qty, float(speed), bool(maximise), getattr(self, "deck", None))


def sweep(deck: Union[Deck, str], params: Mapping[str, Union[str, Sequence[Union[float, str]]]],
          jobs: Optional[int] = None, diagram: Optional[str] = None) -> Any:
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
    # The sweep's own warnings, in its words.
    for line in done.stderr.decode("utf-8", "replace").splitlines():
        if line.startswith("zevivad-sweep: warning: "):
            warnings.warn(line[len("zevivad-sweep: warning: "):], StudyWarning, stacklevel=2)
    # The frame's numbers live in this buffer, writable as a frame's are.
    table = _table(bytearray(done.stdout))
    # The study's deck, whose range says the speeds a best() may ask for.
    if isinstance(table, SweepColumns):
        table.deck = (deck.name, deck.data())
    else:
        table.attrs["zevivad_deck"] = (deck.name, deck.data())
    return table


def _whole_table(data: bytes) -> bool:
    """Whether the binary table ends with its trailer: its texts' offset inside it, after the header."""
    import struct
    if len(data) < 16 or data.find(b"\n") < 0:
        return False
    records, offset = struct.unpack("<qq", bytes(data[-16:]))
    return 0 <= records and data.find(b"\n") < offset <= len(data) - 24


def _table(data: bytearray) -> Any:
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

        def best(self, qty: str, speed: float, maximise: bool = False) -> Optional[dict[str, Any]]:
            """The variant with the least (maximise: greatest) qty at speed kn of those ok without a warning,
        with its parameters, by the library's ranking; None when no variant is so, a ValueError for a
        speed that is none of the study's deck."""
            return _zevivad.best_variant({c: list(self[c]) for c in self.columns}, qty, float(speed),
                                         bool(maximise), self.attrs.get("zevivad_deck"))
except ImportError:  # pragma: no cover - depends on the machine
    _SweepFrame = None
