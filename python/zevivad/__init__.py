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

A study that varies the screw on the measured diagram warns with
zevivad.StudyWarning; zevivad.design_propeller(deck, speed=20, rpm=145)
chooses a B-series screw and holds its deck as .deck.

Values are the exact doubles: a speed's results are what the scratch file's
text reads back to, bit for bit what zevivad-export --json gives.
"""

from __future__ import annotations

import json
from typing import Any

from . import _zevivad
from ._deck import Deck, bseries
from ._errors import DeckError, DeckWarning, DiagramError, Error, RangeError, RunFailure, StudyWarning
from ._processes import _workers  # noqa: F401 - the tests stop the workers through it
from ._run import (COLUMNS, EfficiencyResult, MatchResult, PropellerResult, Result, at_speed, design_propeller,
                   efficiency, match, run, trace)
from ._sweep import sweep

__all__ = ["Deck", "Result", "Error", "DeckError", "RangeError", "DiagramError", "RunFailure", "run", "trace",
           "at_speed", "match", "MatchResult", "efficiency", "EfficiencyResult", "design_propeller",
           "PropellerResult", "StudyWarning", "DeckWarning", "sweep", "bseries", "catalogue", "COLUMNS",
           "__version__"]

#: The programs' version, of which the extension is part.
__version__: str = _zevivad.version()

_CATALOGUE = tuple(json.loads(_zevivad.catalogue_json())["fields"])


def catalogue() -> list[dict[str, Any]]:
    """Every field of the cards K1 to K9 as zevivad-serve's /api/catalogue gives it: name, card ("K3"),
    first, last, edit, kind, unit, usedUnit, meaning, notPositive, default, defaultText, typedPerUsed,
    point, study."""
    return [dict(row) for row in _CATALOGUE]
