"""A run of a deck as zevivad runs it, and its trace."""

from __future__ import annotations

import array
import json
import warnings
from typing import Any, Optional, Sequence, Union

from . import _zevivad
from ._deck import Deck
from ._errors import DeckWarning, Error, RunFailure
from ._processes import _asked, _numbers, _raise_refused, _workers

try:  # numpy where it is importable, tuples otherwise
    import numpy as _numpy
except ImportError:  # pragma: no cover - depends on the machine
    _numpy = None

#: The columns of a speed's results, as zevivad-export names them.
COLUMNS = tuple(_zevivad.result_columns())


class Result:
    """The run of a deck: .speeds (column -> values), .fits, .report and .scratch (the bytes of
    ZEVIVAD.PRT and ZEVIVAD.TMP that zevivad writes), .failure (None for a complete run), .findings
    (the check's findings on the deck: level, code, card, first, last, name, message; its warnings
    are also said as zevivad.DeckWarning). Of a run that went through, the report and the findings
    beyond the warnings are made when first asked for, by the same run made whole."""

    def __init__(self, scratch: bytes, report: Optional[bytes], fits: Sequence[float],
                 failure: Optional[RunFailure] = None, values: bytes = b"") -> None:
        self.scratch = scratch
        self._report = report
        self.failure = failure
        self._findings_body = ""
        self._findings: Optional[list[dict[str, Any]]] = None
        # Of a run made lean (the report not written, of the check only its
        # warnings): the deck's name, bytes and limit, for the whole run,
        # made when the report or the findings are first asked for.
        self._whole: Optional[tuple[str, bytes, int]] = None
        # Each number the double its text reads back to: as the worker read
        # the scratch file back, or from its text (correctly rounded).
        row = len(COLUMNS) * 8
        if values and len(values) % row == 0:
            count = len(values) // row
            words = None
        else:
            words = scratch.split()
            count = len(words) // len(COLUMNS)
            words = words[:count * len(COLUMNS)]
        if _numpy is not None:
            if words is None:
                table = _numpy.frombuffer(values, dtype=_numpy.float64).reshape(count, len(COLUMNS)).copy()
            else:
                table = _numpy.array(words, dtype=_numpy.float64).reshape(count, len(COLUMNS))
            self.speeds = dict(zip(COLUMNS, table.T))
        else:
            numbers = list(array.array("d", values)) if words is None else [float(w) for w in words]
            self.speeds = {name: tuple(numbers[j::len(COLUMNS)]) for j, name in enumerate(COLUMNS)}
        self.fits = None
        if fits:
            m = int(fits[0])
            self.fits = {"M": m, "jOfKTJ2": list(fits[1:1 + m]), "ktOfJ": list(fits[1 + m:1 + 2 * m]),
                         "kqOfJ": list(fits[1 + 2 * m:1 + 3 * m])}

    @property
    def report(self) -> bytes:
        """The bytes of ZEVIVAD.PRT as zevivad writes them."""
        if self._report is None:
            self._make_whole()
        return self._report  # type: ignore[return-value]

    @property
    def findings(self) -> list[dict[str, Any]]:
        """The check's findings on the deck, as zevivad-check --json gives them."""
        if self._findings is None:
            if self._whole is not None:
                self._make_whole()
            self._findings = json.loads(self._findings_body).get("findings", []) if self._findings_body else []
        return self._findings

    def _make_whole(self) -> None:
        """The whole run of the lean one: the same run, with its report and its whole check."""
        assert self._whole is not None
        name, data, max_speeds = self._whole
        answer = _workers().run(name, data, max_speeds, True)
        if answer.end != "through":
            raise RuntimeError(f"zevivad-worker: the whole run of a deck whose lean run went through ended {answer.end}")
        self._report = answer.report
        self._findings_body = answer.body
        self._whole = None

    def __len__(self) -> int:
        return len(self.speeds["V_kn"])

    def to_pandas(self) -> Any:
        """The speeds as a pandas DataFrame indexed by V_kn; an ImportError where pandas is not importable."""
        try:
            import pandas
        except ImportError as e:
            raise ImportError("Result.to_pandas() needs pandas (the Debian package python3-pandas)") from e
        frame = pandas.DataFrame({name: list(values) for name, values in self.speeds.items()})
        return frame.set_index("V_kn")


def run(deck: Union[Deck, str], max_speeds: Optional[int] = 10000) -> Result:
    """The run of a deck as zevivad runs it (a Deck, or a path): a Result, or the Error it ends with.
    A speed range of more than max_speeds speeds (10000, as zevivad-sweep's --max-speeds; None for
    any) is a ValueError before anything is computed."""
    if not isinstance(deck, Deck):
        deck = Deck.read(deck)
    if deck.unreadable is not None:
        raise deck.unreadable
    limit = int(max_speeds or 0)
    # A run that goes through, the most, is made lean: its report is made
    # when it is asked for. Any other is made whole, which says how it ends.
    answer = _workers().run(deck.name, deck.data(), limit, True, True)
    if answer.end == "through":
        result = Result(answer.scratch, None, answer.fits, values=answer.speeds)
        result._whole = (deck.name, deck.data(), limit)
        if '"level":"warning"' in answer.body:  # a deck without one, the most, needs no reading
            _say_warnings(json.loads(answer.body)["findings"])
        return result
    answer = _workers().run(deck.name, deck.data(), limit, True)
    errors = answer.errors.decode("latin-1")
    _raise_refused(answer.end, answer.code, errors)
    if answer.end == "failure":
        partial = Result(answer.scratch, answer.report, [])
        raise _failure(deck, answer.code, errors, partial, json.loads(answer.body)["failure"])
    result = Result(answer.scratch, answer.report, answer.fits, values=answer.speeds)
    # The check's findings on what this run found, read when asked for, and
    # its warnings said (a deck without one, the most, needs no reading).
    result._findings_body = answer.body
    if '"level":"warning"' in answer.body:
        _say_warnings(result.findings)
    return result


def _say_warnings(findings: list[dict[str, Any]]) -> None:
    """The check's warnings said as DeckWarning, each at the line that called run()."""
    for finding in findings:
        if finding["level"] == "warning":
            warnings.warn(DeckWarning(finding), stacklevel=3)


def _failure(deck: Deck, code: str, report: str, partial: Result, failure: dict[str, Any]) -> RunFailure:
    """The run-time failure, in the library's one line: the reader's message and, where the check of
    the deck finds them, the quantity being formed, its fields and the speed (a fault ended the run's
    worker before its check: the check is asked of another)."""
    if "message" not in failure:
        try:
            found = json.loads(_asked("check", deck)["body"]).get("runFailure") or {}
        except Error:
            found = {}
        described = {key: found.get(key) for key in ("message", "stage", "speed", "quantity")}
        described["message"] = described["message"] or _zevivad.reader_message(report)
        failure = dict(failure, **described, fields=found.get("fields") or [])
    error = RunFailure(code, failure["message"], report, len(partial), partial, failure, failure["speed"],
                       failure["quantity"])
    error.stage, error.fields = failure["stage"], failure["fields"]
    partial.failure = error
    return error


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


#: A speed's symbol -> the export's column name: "PDk" -> "PDk_kW".
_COLUMN_OF = {row["name"]: row["column"] for row in json.loads(_zevivad.catalogue_json())["results"]}


def at_speed(deck: Union[Deck, str], speed: float) -> dict[str, float]:
    """The method at one speed (kn) of the deck's range, one of its own or any between them: the row
    as zevivad-export names it (V_kn, ..., PDk_kW, ...), each value as the scratch file would hold it.
    A speed outside the range is an Error, and so is a speed where the method faults: its message
    gives zevivad's code and report ("zevivad ends this deck with a failure: run-time error M6201:
    MATH - pow: DOMAIN error")."""
    if not isinstance(deck, Deck):
        deck = Deck.read(deck)
    row = json.loads(_asked("at_speed", deck, knots=float(speed))["body"])["row"]
    return {_COLUMN_OF[symbol]: value for symbol, value in row.items()}


#: The method's and the deck's symbols (etaO, PDk, hS, AEA0), which keep their names as attributes.
_SYMBOLS = frozenset(row["name"] for key in ("fields", "results") for row in json.loads(_zevivad.catalogue_json())[key])


def _attribute(key: str) -> str:
    """The attribute of an answer's key, the one conversion of every result class: a symbol as it is,
    a camelCase name as its snake_case (trialMcr -> trial_mcr, kellerMin -> keller_min)."""
    if key in _SYMBOLS or not key[:1].islower():
        return key
    return "".join("_" + c.lower() if c.isupper() else c for c in key)


def _table(rows: list[dict[str, Any]]) -> Any:
    """Rows of an answer as a table: a DataFrame where pandas is importable, else a dict of columns;
    a result column named as zevivad-export names it (V_kn, PDk_kW), any other as its attribute."""
    names: list[str] = []
    for row in rows:
        names += [key for key in row if key not in names]
    columns = {_COLUMN_OF.get(key, _attribute(key)): [row.get(key) for row in rows] for key in names}
    try:
        import pandas
    except ImportError:
        return columns
    return pandas.DataFrame(columns)


class _Answer:
    """An answer of the library by attribute, each key by _attribute: an object as another answer, a
    speed's row as at_speed() gives it (V_kn, ..., PDk_kW), a list of screws as a table."""

    _TABLES: tuple[str, ...] = ()

    def __init__(self, values: dict[str, Any]) -> None:
        for key, value in values.items():
            if key == "row":
                value = {_COLUMN_OF[symbol]: v for symbol, v in value.items()}
            elif key in self._TABLES:
                value = _table(value)
            elif isinstance(value, dict):
                value = type(self)(value)
            setattr(self, _attribute(key), value)

    def __repr__(self) -> str:
        shown = {k: v for k, v in vars(self).items() if k not in ("candidates", "deck")}
        return f"{type(self).__name__}({shown!r})"

    def __eq__(self, other: object) -> bool:
        return type(self) is type(other) and vars(self) == vars(other)


class MatchResult(_Answer):
    """The engine match as zevivad-match --json gives it, by attribute: result.service.V,
    result.trial_csr.Nk, result.light_running.achieved, result.engine.csr, result.warnings; each
    speed's row as at_speed() gives it."""


def match(deck: Union[Deck, str], mcr: float, rpm: float, sea_margin: Optional[float] = None,
          engine_margin: Optional[float] = None, light_running: Optional[float] = None,
          shaft_efficiency: Optional[float] = None, speed_limit: Optional[float] = None) -> MatchResult:
    """The speeds the ship makes on its engine (zevivad-match): trial at MCR, trial at CSR and in
    service, each with V, PB, PDk, Nk and its row, and the light-running margin achieved. A margin
    not given is the command's default. A mistake of the arguments is a ValueError; a power the range
    does not reach is an Error."""
    if not isinstance(deck, Deck):
        deck = Deck.read(deck)
    given = {"mcr": mcr, "rpm": rpm, "seaMargin": sea_margin, "engineMargin": engine_margin,
             "lightRunning": light_running, "shaftEfficiency": shaft_efficiency, "speedLimit": speed_limit}
    return MatchResult(json.loads(_asked("match", deck, **_numbers(given))["body"]))


class EfficiencyResult(_Answer):
    """The energy efficiency indices as zevivad-efficiency --json gives them, by attribute:
    result.eedi.attained, result.eexi.required, result.eexi.meets, result.power_limit.mcr_limit (None
    where the EEXI is met), result.minimum_power.line, result.service.co2_per_nm, result.notes."""


def efficiency(deck: Union[Deck, str], ship_type: str, dwt: float, mcr: float, mcr_limit: Optional[float] = None,
               phase: Optional[int] = None, reduction: Optional[float] = None, fuel: Optional[str] = None,
               aux_fuel: Optional[str] = None, sfc: Optional[float] = None, aux_sfc: Optional[float] = None,
               shaft_efficiency: Optional[float] = None, fw: Union[float, str, None] = None,
               speeds: Optional[Sequence[float]] = None, rpm: Optional[float] = None,
               sea_margin: Optional[float] = None, engine_margin: Optional[float] = None) -> EfficiencyResult:
    """The ship's EEDI and EEXI (zevivad-efficiency), each option of the command a keyword: the
    attained index with Vref found on the method, the required one, the power limit that meets the
    EEXI, the minimum propulsion power, and with rpm the service point's fuel and CO2. A keyword not
    given is the command's default; speeds=(V1, V2) searches Vref there instead of the deck's range;
    fw="standard" takes the type's weather curve. A mistake of the arguments is a ValueError; a
    power the range does not reach is an Error."""
    if not isinstance(deck, Deck):
        deck = Deck.read(deck)
    given: dict[str, Any] = {"type": ship_type, "fuel": fuel, "auxFuel": aux_fuel}
    options: dict[str, Any] = {k: v for k, v in given.items() if v is not None}
    options.update(_numbers({"dwt": dwt, "mcr": mcr, "mcrLimit": mcr_limit, "phase": phase,
                             "reduction": reduction, "sfc": sfc, "auxSfc": aux_sfc,
                             "shaftEfficiency": shaft_efficiency, "rpm": rpm, "seaMargin": sea_margin,
                             "engineMargin": engine_margin}))
    if fw is not None:
        options["fw"] = fw if isinstance(fw, str) else _numbers({"fw": fw})["fw"]
    if speeds is not None:
        low, high = speeds
        options["speeds"] = list(_numbers({"low": low, "high": high}).values())
    return EfficiencyResult(json.loads(_asked("efficiency", deck, **options)["body"]))


class PropellerResult(_Answer):
    """The screw zevivad-propeller --json chooses, by attribute: Z, D, P, pitch_ratio, AEA0, V, PDk,
    Nk, J, etaO, etaD, w, t, T, keller_min, bound; by_blades, the best of each blade count (each a
    PropellerResult); candidates, the search's screws as a table (a DataFrame where pandas is
    importable); deck, the chosen screw's Deck."""

    _TABLES = ("candidates",)

    def __init__(self, values: dict[str, Any], deck: Optional[Deck] = None) -> None:
        blades = values.get("byBlades")
        super().__init__({k: v for k, v in values.items() if k != "byBlades"})
        if blades is not None:
            self.by_blades = [PropellerResult(v) for v in blades]
        self.deck = deck


def design_propeller(deck: Union[Deck, str], speed: Optional[float] = None, rpm: Optional[float] = None,
                     diameter: Optional[float] = None, mcr: Optional[float] = None,
                     sea_margin: Optional[float] = None, engine_margin: Optional[float] = None,
                     light_running: Optional[float] = None, shaft_efficiency: Optional[float] = None,
                     blades: Optional[Sequence[int]] = None, min_diameter: Optional[float] = None,
                     max_diameter: Optional[float] = None, keller_k: Optional[float] = None,
                     tip_clearance: Optional[float] = None, speed_limit: Optional[float] = None) -> PropellerResult:
    """The B-series screw zevivad-propeller chooses: speed and rpm (least PDk at that speed where Nk is
    rpm), speed and diameter (least PDk with that D), or mcr and rpm with the engine's margins (the
    highest trial speed at CSR, light-running by the margin). A mistake in the request (a speed
    outside the range) is a ValueError, a condition that no screw meets an Error."""
    if not isinstance(deck, Deck):
        deck = Deck.read(deck)
    given = {"speed": speed, "rpm": rpm, "diameter": diameter, "mcr": mcr, "seaMargin": sea_margin,
             "engineMargin": engine_margin, "lightRunning": light_running, "shaftEfficiency": shaft_efficiency,
             "speedLimit": speed_limit, "minDiameter": min_diameter, "maxDiameter": max_diameter,
             "kellerK": keller_k, "tipClearance": tip_clearance}
    options: dict[str, Any] = _numbers(given)
    if blades is not None:
        options["blades"] = [z if isinstance(z, int) else float(z) for z in blades]  # the library refuses 4.5
    answer = _workers().ask("propeller", deck.name, deck.data(), json.dumps(options))
    _raise_refused(answer["end"], answer["code"], answer["error"])
    if answer["status"] == 400:
        raise ValueError(answer["error"])
    if answer["status"] != 200:
        raise Error("propeller", answer["error"])
    return PropellerResult(json.loads(answer["body"]), Deck(answer["parts"][0], deck.name))
