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
    """A deck that cannot be read: a field, the end of the file, IJ outside 1 to 13."""


class RangeError(Error):
    """A speed range that never ends (GRESKA NA KARTICI K2 : DV <= 0)."""


class DiagramError(Error):
    """An open-water diagram that cannot be fitted (GRESKA U OPISU KT-KQ-JO DIJAGRAMA)."""


class RunFailure(Error):
    """A run-time failure: .report (zevivad's text on the error output), .speeds_done, .partial, and
    .failure, the failure as zevivad-serve and zevivad-trace give it: code, report, exitStatus,
    speedsDone."""

    def __init__(self, code: str, message: str, report: str, speeds_done: int, partial: Result,
                 failure: Optional[dict[str, Any]] = None) -> None:
        super().__init__(code, message)
        self.report = report
        self.speeds_done = speeds_done
        self.partial = partial
        self.failure = failure


class StudyWarning(UserWarning):
    """What a study's table means, as zevivad-sweep ends its summary with it: a screw varied on the
    measured diagram, which changes little."""
