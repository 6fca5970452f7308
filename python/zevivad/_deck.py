"""A deck of nine fixed-column cards, read, made and varied as zevivad's programs do."""

from __future__ import annotations

import json
import os
from typing import Any, Optional, Union

from . import _zevivad
from ._errors import DeckError
from ._processes import _asked


def _text(value: bytes) -> str:
    """A deck's bytes as text, one character a byte (ISO-8859-1), so that nothing is lost."""
    return value.decode("latin-1")


def _bytes(text: Union[str, bytes]) -> bytes:
    """A deck's bytes: a text as deck.text() gives it, one character a byte; a text with a letter
    beyond one byte (a typed "č") as the UTF-8 an editor saves."""
    if not isinstance(text, str):
        return bytes(text)
    try:
        return text.encode("latin-1")
    except UnicodeEncodeError:
        return text.encode("utf-8")


def _title(raw: bytes) -> str:
    """A title's bytes as the letters they stand for, as zevivad's programs show them: each valid
    UTF-8 sequence as it is, every other byte as its ISO-8859-2 letter."""
    return _zevivad.utf8_text(raw)


class Deck:
    """A deck of nine fixed-column cards, read exactly as zevivad reads it.

    Deck.read(path) or Deck.parse(text) read one; Deck.new(**values) makes one
    from the catalogue's names; deck.replace(**values) varies one. deck[name]
    is a field's value as read, deck.text() the cards themselves.
    """

    def __init__(self, data: Union[str, bytes], name: str = "deck.dat", strict: bool = True) -> None:
        self._bytes = _bytes(data)
        self.name = name
        parsed = _zevivad.parse_deck(self._bytes, name)
        #: None for a deck read through, else the DeckError that says why it cannot be.
        self.unreadable: Optional[DeckError] = None
        self._values: dict[str, Any] = {}
        if "values" not in parsed:
            self.unreadable = DeckError._of(parsed, self)
            if strict:
                raise self.unreadable
            return
        self._values = parsed["values"]

    @classmethod
    def read(cls, path: Union[str, os.PathLike]) -> Deck:
        """The deck in the file path, named by its file name as zevivad is answered in its directory; a
        file that cannot be opened is a DeckError (F6414, F6416)."""
        read = _zevivad.read_deck_file(os.fsdecode(path))
        if "data" not in read:
            raise DeckError._of(dict(read, line=os.path.basename(str(path)) + ": " + read["reason"]))
        data = read["data"]
        # Named as typed in its own directory: the prompt takes 30 columns.
        return cls(data, os.path.basename(str(path)))

    @classmethod
    def parse(cls, text: Union[str, bytes], name: str = "deck.dat", strict: bool = True) -> Deck:
        """The deck of a text (str, one character a byte, or bytes). A text that cannot be read through
        is a DeckError (its .deck the Deck of it); with strict=False the Deck itself, its .unreadable
        the error, so that deck.check() can explain it."""
        return cls(text, name, strict)

    @classmethod
    def new(cls, name: str = "deck.dat", **values: Any) -> Deck:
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

    def __getitem__(self, field: str) -> Union[float, int, str]:
        """A field's value as read: a number, or a title's text."""
        if self.unreadable is not None:
            raise self.unreadable
        if field not in self._values:
            raise KeyError(field)
        value = self._values[field]
        return _title(value).rstrip() if isinstance(value, bytes) else value

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Deck) and self._bytes == other._bytes

    def __hash__(self) -> int:
        return hash(self._bytes)

    def __repr__(self) -> str:
        if self.unreadable is not None:
            return f"<zevivad.Deck {self.name!r}, unreadable: {self.unreadable.message}>"
        return f"<zevivad.Deck {self.name!r}: {self['objectTitle']!r}>"

    def text(self) -> str:
        """The cards as text, one character a byte: Deck.parse(deck.text()) == deck."""
        return _text(self._bytes)

    def data(self) -> bytes:
        """The cards as bytes."""
        return self._bytes

    def replace(self, **values: Union[float, int, str]) -> Deck:
        """A new deck with the fields' characters replaced exactly as zevivad-sweep writes a variant:
        deck.replace(B=33.0, P=5.1), and the sweep's scales xL, xB, xT and the pitch ratio PD. A field
        set twice (B with xB, P with PD) is a ValueError, as the sweep refuses it."""
        return Deck(_zevivad.variant_text(self._bytes, self.name, list(values.items())), self.name)

    def with_bseries(self, points: Optional[int] = None) -> Deck:
        """The deck with its K7 to K9 the Wageningen B-series diagram of its own Z, AE/A0 and P/D, of
        as many points as the cards hold unless points says fewer."""
        given = {} if points is None else {"points": points}
        return Deck(_zevivad.with_bseries(self._bytes, self["Z"], self["AEA0"], self["P"] / self["D"], **given),
                    self.name)

    def _checked(self) -> dict[str, Any]:
        return json.loads(_asked("check", self)["body"])

    def fields(self) -> list[dict[str, Any]]:
        """The rows of zevivad-check --json's fields: each the catalogue's row (catalogue()) with what the
        deck holds there: columns (where the reader found it), text, read, used, origin."""
        return self._checked()["fields"]

    def check(self) -> list[dict[str, Any]]:
        """The findings of zevivad-check on the deck: level, code, card, columns, message."""
        return self._checked()["findings"]

    def derived(self) -> list[dict[str, Any]]:
        """The hull's own coefficients and the other quantities zevivad-check derives (CB on LWL and on
        LPP, CP, CM, CWP, LB, BT, LV, lcb, S, iE, FnFirst, FnLast, ...): each name, value (None where the
        run does not get that far), unit and meaning."""
        return self._checked()["derivedQuantities"]

    def sample_ranges(self) -> Optional[list[dict[str, Any]]]:
        """The deck against the ranges quoted for the method's data sample, by ship type: each type,
        its quantities (Fn, CP, L/B, B/T with value, low, high, inside) and whether all lie inside;
        None where the check has not the four quantities."""
        return self._checked()["sampleRanges"]


def bseries(Z: float, AEA0: float, PD: float,
            points: Optional[int] = None) -> tuple[tuple[float, ...], tuple[float, ...], tuple[float, ...]]:
    """The Wageningen B-series diagram (J, KT, 10KQ) of the screw, as the cards hold the values: as many
    points as the cards hold unless points says fewer."""
    given = {} if points is None else {"points": points}
    J, KT, KQ10 = _zevivad.bseries(float(Z), float(AEA0), float(PD), **given)
    return tuple(float(x) for x in J), tuple(float(x) for x in KT), tuple(float(x) for x in KQ10)
