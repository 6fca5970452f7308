"""A study of zevivad-sweep as a table, and its best variant by the library's rules."""

from __future__ import annotations

import json
import uuid
import warnings
from typing import Any, Mapping, Optional, Sequence, Union

from . import _zevivad
from ._deck import Deck
from ._errors import Error, StudyWarning
from ._run import COLUMNS, _numpy
from ._processes import _asked, _program


class SweepColumns(dict):
    """The sweep's table as a dict of columns, where pandas is not importable."""

    def best(self, qty: str, speed: float, maximise: bool = False) -> Optional[dict[str, Any]]:
        """The row at speed kn of the variant with the least (maximise: greatest) qty of those ok
        without a warning, by the library's ranking, as a dict of the columns; None when no variant is
        so, a ValueError with zevivad-sweep --best's reason for a speed that is none of the study's deck."""
        found = _zevivad.best_variant(self, qty, float(speed), bool(maximise), getattr(self, "deck", None))
        if found is None:
            return None
        _say_where_the_best_lies(getattr(self, "study", None), found["variant"])
        return {name: values[found["row"]] for name, values in self.items()}


def _say_where_the_best_lies(study: Optional[tuple[str, bytes, dict[str, Any]]], variant: int) -> None:
    """The library's notes of the best variant (at an end of the grid, outside the data sample), said as
    StudyWarning at the line that asked for the best."""
    if study is None:
        return
    name, data, options = study
    notes = json.loads(_asked("study", Deck(data, name), **options, best=variant)["body"])["notes"]
    for note in notes:
        warnings.warn(note, StudyWarning, stacklevel=3)


def sweep(deck: Union[Deck, str], params: Mapping[str, Union[str, Sequence[Union[float, str]]]],
          jobs: Optional[int] = None, diagram: Optional[str] = None, client: Any = None) -> Any:
    """The table of zevivad-sweep over params (name -> values or "FROM:TO:STEP", exact decimals, the
    scales xL, xB, xT and PD among them); a DataFrame where pandas is importable, else a dict of
    columns, each with best(qty, speed, maximise=False). diagram="bseries" as --diagram bseries.

    With client, a dask.distributed Client, the study runs on its cluster as shards (zevivad-sweep
    --shard K/N, one task each, jobs processes a task, 1 by default): the same table, value for
    value; a shard whose worker dies is run again by Dask, and each shard's rows are taken once."""
    if not isinstance(deck, Deck):
        deck = Deck.read(deck)
    arguments = ["--quiet"]
    if jobs is not None:
        # A whole number as the command takes it (2.0 is 2); any other value as given, for the
        # command to refuse in its words.
        whole = isinstance(jobs, (int, float)) and not isinstance(jobs, bool) and float(jobs).is_integer()
        arguments += ["--jobs", str(int(jobs)) if whole else str(jobs)]
    elif client is not None:
        arguments += ["--jobs", "1"]
    if diagram is not None:
        arguments += ["--diagram", diagram]
    parameters = []
    for name, values in params.items():
        text = values if isinstance(values, str) else ",".join(
            _zevivad.setting_text(v) for v in values)
        parameters.append(f"{name}={text}")
    if client is not None:
        data = _sweep_on(client, deck, arguments, parameters)
    else:
        done = _program("zevivad-sweep", arguments + ["--format", "binary", "DECK"] + parameters, deck, large=True)
        if done.returncode == 2:
            raise ValueError(done.stderr.decode("utf-8", "replace").strip())
        if done.returncode != 0 and not done.stdout:
            raise Error("sweep", done.stderr.decode("utf-8", "replace").strip() or "the sweep wrote no table")
        data = done.stdout
    # What the study means, as the library says it (the sweep's summary ends with it).
    options = {"params": parameters} if diagram is None else {"params": parameters, "diagram": diagram}
    warning = json.loads(_asked("study", deck, **options)["body"])["warning"]
    if warning is not None:
        warnings.warn(warning, StudyWarning, stacklevel=2)
    # The frame's numbers live in this buffer, writable as a frame's are. A sweep that ended before its
    # end (a write that failed, a kill) left a table that is not whole.
    try:
        table = _table(data)
    except RuntimeError as e:
        raise Error("sweep", done.stderr.decode("utf-8", "replace").strip() if client is None else str(e)) from e
    # The study's deck, whose range says the speeds a best() may ask for, and the study, whose best
    # the library says more of.
    if isinstance(table, SweepColumns):
        table.deck = (deck.name, deck.data())
        table.study = (deck.name, deck.data(), options)
    else:
        table.attrs["zevivad_deck"] = (deck.name, deck.data())
        table.attrs["zevivad_study"] = (deck.name, deck.data(), options)
    return table


def _shard(data: bytes, name: str, arguments: list[str], parameters: list[str], k: int, n: int) -> bytes:
    """One shard of a study, on a worker of a cluster: its binary table."""
    done = _program("zevivad-sweep", arguments + ["--format", "binary", "--shard", f"{k}/{n}", "DECK"] + parameters,
                    Deck(data, name))
    said = done.stderr.decode("utf-8", "replace")
    if done.returncode == 2:
        raise ValueError(said.strip())
    if done.returncode != 0:
        raise Error("sweep", said.strip() or f"shard {k}/{n} ended with status {done.returncode}")
    return done.stdout


def _sweep_on(client: Any, deck: Deck, arguments: list[str], parameters: list[str]) -> bytearray:
    """The study as shards on the cluster's workers, two a worker thread, put together in their order
    by the library into the table the whole study writes."""
    threads = sum(client.nthreads().values()) or 1
    n = max(2, 2 * threads)
    futures = [client.submit(_shard, deck.data(), deck.name, arguments, parameters, k, n, pure=False, retries=3,
                             key=f"zevivad-shard-{k}-of-{n}-{uuid.uuid4().hex}")
               for k in range(1, n + 1)]
    return bytearray(_zevivad.join_sweep_tables(client.gather(futures)))


def _table(data: Any) -> Any:
    """The sweep's binary table (zevivad-sweep --format binary) as its columns, laid out as the library
    reads it; with pandas a DataFrame whose numbers are the table's own memory, not a copy."""
    layout = _zevivad.sweep_table(data, _numpy is None)
    texts = [t.decode("latin-1") for t in layout["texts"]]
    parameters = layout["columns"][1:1 + layout["parameters"]]
    numbers = parameters + list(COLUMNS)
    records, width = layout["records"], layout["width"]
    if _numpy is not None:
        doubles = _numpy.frombuffer(data, dtype=_numpy.float64, count=records * width,
                                    offset=layout["start"]).reshape(records, width)
        integers = _numpy.frombuffer(data, dtype=_numpy.int64, count=records * width,
                                     offset=layout["start"]).reshape(records, width)
        variant, status, warnings = (integers[:, len(numbers) + k] for k in range(3))
        try:
            import pandas
        except ImportError:
            pandas = None
        if pandas is not None:
            frame = _SweepFrame(doubles[:, :len(numbers)], columns=numbers, copy=False)
            frame.insert(0, "variant", variant.copy())
            # Plain texts, as the CSV has them: no categories a column does not hold.
            named = _numpy.array(texts, dtype=object)
            frame.insert(1 + len(parameters), "status", named[status])
            frame.insert(2 + len(parameters), "warnings", named[warnings])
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
    values = layout["values"]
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

        def best(self, qty: str, speed: float, maximise: bool = False) -> Any:
            """The row (a Series) at speed kn of the variant with the least (maximise: greatest) qty of
            those ok without a warning, by the library's ranking; None when no variant is so, a
            ValueError with zevivad-sweep --best's reason for a speed that is none of the study's deck."""
            found = _zevivad.best_variant({c: list(self[c]) for c in self.columns}, qty, float(speed),
                                          bool(maximise), self.attrs.get("zevivad_deck"))
            if found is None:
                return None
            _say_where_the_best_lies(self.attrs.get("zevivad_study"), found["variant"])
            return self.iloc[found["row"]]
except ImportError:  # pragma: no cover - depends on the machine
    _SweepFrame = None
