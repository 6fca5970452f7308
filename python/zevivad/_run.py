"""A run of a deck as zevivad runs it, and its trace."""

from __future__ import annotations

import json
from typing import Any, Optional, Sequence, Union

from . import _zevivad
from ._deck import Deck
from ._errors import RunFailure
from ._processes import _asked, _raise_refused, _workers

try:  # numpy where it is importable, tuples otherwise
    import numpy as _numpy
except ImportError:  # pragma: no cover - depends on the machine
    _numpy = None

#: The columns of a speed's results, as zevivad-export names them.
COLUMNS = tuple(_zevivad.result_columns())


class Result:
    """The run of a deck: .speeds (column -> values), .fits, .report and .scratch (the bytes of
    ZEVIVAD.PRT and ZEVIVAD.TMP that zevivad writes), .failure (None for a complete run)."""

    def __init__(self, scratch: bytes, report: bytes, fits: Sequence[float], failure: Optional[RunFailure] = None,
                 values: bytes = b"") -> None:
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

    def __len__(self) -> int:
        return len(self.speeds["V_kn"])

    def to_pandas(self) -> Any:
        """The speeds as a pandas DataFrame indexed by V_kn."""
        import pandas
        frame = pandas.DataFrame({name: list(values) for name, values in self.speeds.items()})
        return frame.set_index("V_kn")


def run(deck: Union[Deck, str], max_speeds: Optional[int] = 10000) -> Result:
    """The run of a deck as zevivad runs it (a Deck, or a path): a Result, or the Error it ends with.
    A speed range of more than max_speeds speeds (10000, as zevivad-sweep's --max-speeds; None for
    any) is a ValueError before anything is computed."""
    if not isinstance(deck, Deck):
        deck = Deck.read(deck)
    answer = _workers().run(deck.name, deck.data(), int(max_speeds or 0))
    errors = answer.errors.decode("latin-1")
    _raise_refused(answer.end, answer.code, errors)
    if answer.end == "failure":
        partial = Result(answer.scratch, answer.report, [])
        failure = RunFailure(answer.code, " ".join(errors.split()), errors, len(partial), partial,
                             json.loads(answer.body)["failure"])
        partial.failure = failure
        raise failure
    return Result(answer.scratch, answer.report, answer.fits, values=answer.speeds)


def _by_name(quantities: list[dict[str, Any]]) -> dict[str, float]:
    return {q["name"]: q["value"] for q in quantities}


def trace(deck: Union[Deck, str], speed: Optional[float] = None) -> dict[str, Any]:
    """The trace's quantities by symbol: {"quantities": {...}, "speeds": [{"V", "quantities"}], "failure"},
    as zevivad-trace --json gives them; speed (kn) only that speed of the range."""
    if not isinstance(deck, Deck):
        deck = Deck.read(deck)
    j = json.loads(_asked("trace", deck, speeds=[float(speed)] if speed is not None else [])["body"])
    return {"quantities": _by_name(j["quantities"]),
            "speeds": [{"V": s["V"], "quantities": _by_name(s["quantities"])} for s in j["speeds"]],
            "failure": j.get("failure")}
