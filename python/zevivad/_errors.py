"""The errors of zevivad's ends: a deck it cannot read or refuses, a run-time failure."""

from __future__ import annotations

from typing import TYPE_CHECKING, Any, Optional

if TYPE_CHECKING:
    from ._run import Result


class Error(Exception):
    """A run or a deck that zevivad ends: .code (F6103, M6201, IJ, ...) and .message."""

    def __init__(self, code: str, message: str) -> None:
        super().__init__(f"{code}: {message}")
        self.code = code
        self.message = message


class DeckError(Error):
    """A deck that cannot be read: a field, the end of the file, IJ outside 1 to 13. Its text is one
    line in the check's words ("F6103: K3 21-30 (B): invalid character in a real field"); .card
    ("K3"), .first and .last (the columns), .field ("B"), .reason (the reader's message) where the
    reader names them, None where not; .report as zevivad prints it; .deck, for a text that could
    not be read through, the Deck of it, whose check() explains it."""

    def __init__(self, code: str, message: str, report: Optional[str] = None, card: Optional[str] = None,
                 first: Optional[int] = None, last: Optional[int] = None, field: Optional[str] = None,
                 reason: Optional[str] = None, deck: Any = None) -> None:
        super().__init__(code, message)
        self.report = report if report is not None else message
        self.card, self.first, self.last, self.field = card, first, last, field
        self.reason = reason if reason is not None else message
        self.deck = deck

    @classmethod
    def _of(cls, answer: dict[str, Any], deck: Any = None) -> DeckError:
        """The error of the extension's answer of a deck that cannot be read (parse_deck, read_deck_file)."""
        line = answer.get("line") or answer.get("reason") or " ".join(str(answer["message"]).split())
        return cls(answer["code"], line, answer["message"], answer.get("card"), answer.get("first"),
                   answer.get("last"), answer.get("field"), answer.get("reason"), deck)


class RangeError(Error):
    """A speed range that never ends (GRESKA NA KARTICI K2 : DV <= 0)."""


class DiagramError(Error):
    """An open-water diagram that cannot be fitted (GRESKA U OPISU KT-KQ-JO DIJAGRAMA)."""


class DeckWarning(UserWarning):
    """A warning of the check for a deck that runs: its text names the card, the columns and the
    code ("K2 1-10 implied-decimals: rho "1" has no decimal point, ..."); .finding is the check's."""

    def __init__(self, finding: dict[str, Any]) -> None:
        where = f"{finding['card']} {finding['first']}-{finding['last']} " if finding.get("card") else ""
        super().__init__(f"{where}{finding['code']}: {finding['message']}")
        self.finding = finding


class RunFailure(Error):
    """A run-time failure: .report (zevivad's text on the error output), .speeds_done, .partial, and
    .failure, the failure as zevivad-serve gives it: code, report, exitStatus, speedsDone, message,
    stage, speed, quantity, fields; .speed, .stage, .quantity and .fields where the check finds them.
    Its text is one line, the library's: "M6201: pow: DOMAIN error forming L/B - 2 = -43 in c17 (from
    LWL, B), in the speed-independent phase"."""

    def __init__(self, code: str, message: str, report: str, speeds_done: int, partial: Result,
                 failure: Optional[dict[str, Any]] = None, speed: Optional[float] = None,
                 quantity: Optional[str] = None) -> None:
        super().__init__(code, message)
        self.report = report
        self.speeds_done = speeds_done
        self.partial = partial
        self.failure = failure
        #: The speed (kn) the run ended at, None in the speed-independent phase or the report.
        self.speed = speed
        #: The quantity being formed, where the check names it ("L/B - 2"), else None.
        self.quantity = quantity
        #: Where the run was ("phase", "speed", "report"), where the check finds it, else None.
        self.stage: Optional[str] = None
        #: The deck's fields the quantity comes from (["LWL", "B"]), empty where none is named.
        self.fields: list[str] = []


class StudyWarning(UserWarning):
    """What a study's table means, as zevivad-sweep ends its summary with it: a screw varied on the
    measured diagram, which changes little."""
