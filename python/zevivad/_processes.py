"""The module's zevivad-worker processes and the companion programs it runs."""

from __future__ import annotations

import json
import mmap
import os
import shutil
import subprocess
import threading
from typing import TYPE_CHECKING, Any, Optional

from . import _zevivad
from ._errors import DeckError, DiagramError, Error, RangeError

if TYPE_CHECKING:
    from ._deck import Deck


_pool = None
_pool_lock = threading.Lock()


def _after_fork_in_child() -> None:
    """A child of fork (multiprocessing's default start on Linux) starts workers of its own: the
    parent's stay the parent's, never asked, stopped or waited for here."""
    global _pool, _pool_lock
    _pool_lock = threading.Lock()
    if _pool is not None:
        _pool.forget_inherited_workers()
    _pool = None


os.register_at_fork(after_in_child=_after_fork_in_child)


def _workers() -> _zevivad.Pool:
    global _pool
    with _pool_lock:
        if _pool is None:
            _pool = _zevivad.Pool(os.path.join(_bin(), "zevivad-worker"), len(os.sched_getaffinity(0)))
        return _pool


def _asked(kind: str, deck: Deck, **options: Any) -> dict[str, Any]:
    """The answer of zevivad-worker to a request of kind about the deck; a deck that zevivad ends
    before its speeds raises as run() raises, a mistake in the request's arguments (the worker's 400)
    is a ValueError in the library's words, any other refusal an Error of kind."""
    answer = _workers().ask(kind, deck.name, deck.data(), json.dumps(options) if options else "")
    _raise_refused(answer["end"], answer["code"], answer["error"])
    if answer["status"] == 400:
        raise ValueError(answer["error"])
    if answer["status"] != 200:
        raise Error(kind, answer["error"])
    return answer


def _numbers(given: dict[str, Any]) -> dict[str, Any]:
    """The numbers given, those not None, as the request's members: a value that is no finite number
    (NaN, an infinity) as its text, for the library to refuse by its member's name."""
    import math
    out: dict[str, Any] = {}
    for key, value in given.items():
        if value is None:
            continue
        number = float(value)
        out[key] = number if math.isfinite(number) else str(value)
    return out


def _raise_refused(end: Optional[str], code: str, report: str) -> None:
    """The error of a deck that zevivad refuses, or that fails as it is read."""
    refused = {"point-count": (DeckError, "IJ"), "never-ending-range": (RangeError, "DV"),
               "failed-fit": (DiagramError, "diagram")}
    if end in refused:
        kind, name = refused[end]
        raise kind(name, code)
    if end == "failure" and not code.startswith("M"):
        raise DeckError(code, _zevivad.reader_message(report), report)


def _bin() -> str:
    """Where zevivad-worker and the companion programs are: $ZEVIVAD_BIN, the package's own _bin
    (pip install), the build tree or the prefix beside this package, or the PATH."""
    here = os.path.dirname(os.path.abspath(__file__))
    for directory in (os.environ.get("ZEVIVAD_BIN"), os.path.join(here, "_bin"), os.path.join(here, "..", ".."),
                      os.path.join(here, "..", "..", "..", "..", "bin")):
        if directory and os.path.exists(os.path.join(directory, "zevivad-worker")):
            return directory
    found = shutil.which("zevivad-worker")
    if found:
        return os.path.dirname(found)
    raise Error("bin", "the companion programs of zevivad are not found; set ZEVIVAD_BIN")


def _program(name: str, arguments: list[str], deck: Deck, large: bool = False) -> subprocess.CompletedProcess:
    """A companion run to its end on the deck, handed to it in memory (nothing is stored on disk)
    as the file DECK names in arguments; Ctrl-C ends it (and its workers) and raises
    KeyboardInterrupt. large: its output goes to a file in memory, mapped once it has ended (a
    private, writable mapping) rather than read through a pipe a piece at a time (a study's table)."""
    fd = os.memfd_create("deck", os.MFD_CLOEXEC)
    out_fd = os.memfd_create("output", os.MFD_CLOEXEC) if large else None
    try:
        try:
            os.write(fd, deck.data())
            os.lseek(fd, 0, os.SEEK_SET)
            words = [f"/dev/fd/{fd}" if a == "DECK" else a for a in arguments]
            process = subprocess.Popen([os.path.join(_bin(), name)] + words, stdin=subprocess.DEVNULL,
                                       stdout=out_fd if large else subprocess.PIPE, stderr=subprocess.PIPE,
                                       pass_fds=(fd,))
        finally:
            os.close(fd)
        try:
            out, err = process.communicate()
        except BaseException:
            process.terminate()
            process.wait()
            raise
        if out_fd is not None:
            size = os.fstat(out_fd).st_size
            out = mmap.mmap(out_fd, size, access=mmap.ACCESS_COPY) if size > 0 else bytearray()
    finally:
        if out_fd is not None:
            os.close(out_fd)
    return subprocess.CompletedProcess(process.args, process.returncode, out, err)
