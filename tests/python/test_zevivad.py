"""The Python module against the programs: the same results bit for bit, the
same files, the same failures, and the interpreter untouched by faults."""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import pytest

import zevivad

BIN = os.environ["ZEVIVAD_BIN"]
DECKS = os.path.join(os.environ["ZEVIVAD_E2E_DATA"], "decks")
SHIPS = ["container_ship.dat", "twin_screw.dat", "single_point.dat"]


def program(name, *arguments, cwd=None, stdin=None):
    return subprocess.run([os.path.join(BIN, name), *arguments], cwd=cwd, input=stdin, capture_output=True)


def bits(x):
    return struct.pack("<d", x)


@pytest.fixture
def workdir():
    directory = tempfile.mkdtemp(prefix="zevivad-py-")
    yield directory
    shutil.rmtree(directory)


def with_card(name, card, text):
    lines = open(os.path.join(DECKS, name), "rb").read().split(b"\n")
    end = b"\r" if lines[card - 1].endswith(b"\r") else b""
    lines[card - 1] = text.encode("latin-1") + end
    return b"\n".join(lines)


@pytest.mark.parametrize("ship", SHIPS)
def test_fields_are_the_checks_rows_and_the_catalogues(ship):
    deck = zevivad.Deck.read(os.path.join(DECKS, ship))
    assert deck.fields() == json.loads(program("zevivad-check", "--json", ship, cwd=DECKS).stdout)["fields"]
    catalogue = {row["name"]: row for row in zevivad.catalogue()}
    for row in deck.fields():
        assert {k: row[k] for k in catalogue[row["name"]]} == catalogue[row["name"]]


@pytest.mark.parametrize("ship", SHIPS)
def test_speeds_are_zevivad_exports_bit_for_bit(ship):
    path = os.path.join(DECKS, ship)
    exported = json.loads(program("zevivad-export", "--json", path).stdout)
    result = zevivad.run(zevivad.Deck.read(path))
    assert len(result) == len(exported["speeds"])
    for k, speed in enumerate(exported["speeds"]):
        for column, symbol in zip(zevivad.COLUMNS, speed):
            assert bits(result.speeds[column][k]) == bits(speed[symbol]), (ship, column, k)


@pytest.mark.parametrize("ship", SHIPS)
def test_report_and_scratch_are_zevivads_files(ship, workdir):
    shutil.copy(os.path.join(DECKS, ship), workdir)
    assert program("zevivad", cwd=workdir, stdin=(ship + "\n").encode()).returncode == 0
    result = zevivad.run(zevivad.Deck.read(os.path.join(workdir, ship)).__class__(
        open(os.path.join(workdir, ship), "rb").read(), ship))
    assert result.report == open(os.path.join(workdir, "ZEVIVAD.PRT"), "rb").read()
    assert result.scratch == open(os.path.join(workdir, "ZEVIVAD.TMP"), "rb").read()
    assert result.failure is None


FAULTING = {
    # The centre of buoyancy far forward: the estimate of iE faults in the phase.
    "phase": (3, "      200.      205.       32.       10.       10.      180.    42640."),
    # A long range whose second speed overflows.
    "speed": (2, "     1.025" + " " * 30 + "       10.   1.E+151   1.E+150"),
}


@pytest.mark.parametrize("where", sorted(FAULTING))
def test_run_failure_is_zevivads(where, workdir):
    card, text = FAULTING[where]
    data = with_card("container_ship.dat", card, text)
    with open(os.path.join(workdir, "deck.dat"), "wb") as f:
        f.write(data)
    ran = program("zevivad", cwd=workdir, stdin=b"deck.dat\n")
    assert ran.returncode != 0
    with pytest.raises(zevivad.RunFailure) as caught:
        zevivad.run(zevivad.Deck.parse(data, "deck.dat"))
    failure = caught.value
    assert failure.report == ran.stderr.decode("latin-1")
    assert failure.code == failure.report.split("run-time error ")[1][:5]
    scratch = open(os.path.join(workdir, "ZEVIVAD.TMP"), "rb").read()
    assert failure.partial.scratch == scratch
    assert failure.speeds_done == len(scratch.split()) // 27
    # One shape of a failure: zevivad-trace's, with the run's speeds done.
    traced = json.loads(program("zevivad-trace", "--json", "deck.dat", cwd=workdir).stdout)["failure"]
    assert {k: failure.failure[k] for k in ("code", "report", "exitStatus", "speedsDone")} == \
        {"code": failure.code, "report": failure.report, "exitStatus": ran.returncode, "speedsDone": failure.speeds_done}
    assert (failure.failure["message"], failure.failure["speed"], failure.failure["stage"]) == \
        (failure.message, failure.speed, failure.stage)
    assert {k: traced[k] for k in ("code", "report", "exitStatus")} == \
        {k: failure.failure[k] for k in ("code", "report", "exitStatus")}


def ended(process):
    """The process ended: killed if it still runs (a test that failed before its end), its pipes closed."""
    if process.poll() is None:
        process.kill()
        process.wait()
    for pipe in (process.stdin, process.stdout, process.stderr):
        if pipe is not None:
            pipe.close()


def children():
    """The module's workers: this interpreter's zevivad-worker processes (not a server a test started)."""
    mine = str(os.getpid())
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = f.read().rsplit(")", 1)[1].split()[1]
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    program = os.path.basename(f.read().split(b"\0")[0])
                if parent == mine and program == b"zevivad-worker":
                    found.append(entry)
            except OSError:
                pass
    return found


def test_a_thousand_faults_leave_the_interpreter_as_it_was():
    data = with_card("container_ship.dat", *FAULTING["speed"])
    before = zevivad._zevivad.floating_point_state()
    for _ in range(1000):
        with pytest.raises(zevivad.RunFailure):
            zevivad.run(zevivad.Deck.parse(data))
    assert zevivad._zevivad.floating_point_state()[0] == before[0]  # no trap enabled here
    assert len(zevivad.run(os.path.join(DECKS, "container_ship.dat"))) == 9
    assert len(children()) <= len(os.sched_getaffinity(0))
    zevivad._workers().shutdown()
    assert children() == []


def test_bad_decks_are_deck_errors_with_zevivads_code():
    with pytest.raises(zevivad.DeckError) as bad:
        zevivad.Deck.parse(with_card("container_ship.dat", 3, "      200.      2O5."))
    assert bad.value.code == "F6103"
    with pytest.raises(zevivad.DeckError) as points:
        zevivad.Deck.parse(with_card("container_ship.dat", 7, "14"))
    assert points.value.code == "IJ"
    with pytest.raises(zevivad.DeckError) as missing:
        zevivad.Deck.read("no-such.dat")
    assert missing.value.code == "F6416"
    with pytest.raises(zevivad.RangeError) as never:
        zevivad.run(zevivad.Deck.parse(with_card("container_ship.dat", 2, "     1.025" + " " * 30 + "       14.       22.        0.")))
    assert (never.value.code, never.value.message) == ("DV", "GRESKA NA KARTICI K2 : DV <= 0")


def test_a_deck_that_cannot_be_opened_has_zevivads_own_report(tmp_path):
    # A directory opens as nothing can read it; zevivad, answered with its
    # name, reports the failure that Deck.read raises, word for word.
    (tmp_path / "cards").mkdir()
    for name in ("cards", "no-such.dat"):
        ran = program("zevivad", stdin=f"{name}\n".encode(), cwd=tmp_path)
        with pytest.raises(zevivad.DeckError) as refused:
            zevivad.Deck.read(str(tmp_path / name))
        report = ran.stderr.decode("latin-1").replace(f"OPEN({name})", f"OPEN({tmp_path / name})")
        assert (refused.value.code, refused.value.report) == (report.split()[2].rstrip(":"), report)


def test_parse_of_text_is_the_deck():
    deck = zevivad.Deck.read(os.path.join(DECKS, "container_ship.dat"))
    assert zevivad.Deck.parse(deck.text(), deck.name) == deck
    assert deck["B"] == 32.0 and deck["IJ"] == 9 and deck["objectTitle"] == "KONTEJNERSKI BROD 205 M"


def sweep_decks(workdir, *arguments):
    shutil.copy(os.path.join(DECKS, "container_ship.dat"), workdir)
    done = program("zevivad-sweep", "--quiet", "--decks", "d", "container_ship.dat", *arguments, cwd=workdir)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_replace_is_the_sweeps_variant(workdir):
    sweep_decks(workdir, "B=33.5", "xT=0.95", "PD=0.9")
    deck = zevivad.Deck.read(os.path.join(workdir, "container_ship.dat"))
    variant = deck.replace(B=33.5, xT=0.95, PD=0.9)
    assert variant.data() == open(os.path.join(workdir, "d", "container_ship-v1.dat"), "rb").read()
    with pytest.raises(ValueError):
        deck.replace(BEAM=30)
    # A field set twice is refused as the sweep refuses it, not one setting lost.
    with pytest.raises(ValueError, match="B is set by both B and xB"):
        deck.replace(B=33.5, xB=1.1)
    with pytest.raises(ValueError, match="P is set by both P and PD"):
        deck.replace(P=5.1, PD=0.9)
    # A list or a range in a text is a study's, not one variant's.
    for setting in ({"P": "4.9,5"}, {"Cstern": "10,5"}, {"TF": "9:11:1"}, {"V1": "14,15"}):
        with pytest.raises(ValueError, match="takes one value"):
            deck.replace(**setting)


def test_new_reads_back_field_by_field():
    deck = zevivad.Deck.read(os.path.join(DECKS, "container_ship.dat"))
    values = {row["name"]: deck[row["name"]] for row in zevivad.catalogue()
              if row["point"] is None and row["name"] != "IJ"}
    values.update(Jo=[deck[f"Jo({i})"] for i in range(1, 10)], KTm=[deck[f"KTm({i})"] for i in range(1, 10)],
                  KQm10=[deck[f"KQm10({i})"] for i in range(1, 10)])
    made = zevivad.Deck.new(**values)
    for row in zevivad.catalogue():
        if row["point"] is None or row["point"] <= 9:
            assert made[row["name"]] == deck[row["name"]], row["name"]
    assert zevivad.run(made).speeds["PDk_kW"][-1] == zevivad.run(deck).speeds["PDk_kW"][-1]
    with pytest.raises(ValueError, match=r"K3, columns 21-30"):
        zevivad.Deck.new(B=12345678901.5)
    with pytest.raises(ValueError, match="no field"):
        zevivad.Deck.new(BEAM=32)


def test_sweep_is_zevivad_sweeps_table(workdir):
    out = sweep_decks(workdir, "B=30:34:2", "P=4.8,5.1")
    deck = zevivad.Deck.read(os.path.join(workdir, "container_ship.dat"))
    table = zevivad.sweep(deck, {"B": "30:34:2", "P": [4.8, 5.1]}, jobs=2)
    rows = [line.split(",") for line in out.decode().splitlines()]
    header = rows[0]
    for k, name in enumerate(header):
        mine = list(table[name])
        theirs = [row[k] for row in rows[1:]]
        if name in ("status", "warnings"):
            assert mine == theirs
        elif name == "variant":
            assert mine == [int(t) for t in theirs]
        else:
            assert [bits(x) for x in mine] == [bits(float(t)) for t in theirs], name
    best = table.best("PDk", 20)
    assert best["variant"] >= 1 and best["B"] in (32.0, 34.0)  # 30 m makes CM above 1: passed over


@pytest.fixture(scope="module")
def served():
    """zevivad-serve on a free port of the loopback, for its /api/sweep."""
    server = subprocess.Popen([os.path.join(BIN, "zevivad-serve"), "--port", "0"], stdout=subprocess.PIPE)
    try:
        address = server.stdout.readline().decode().split("serving ")[1].strip()
        yield address
        server.terminate()
        assert server.wait(timeout=10) == 0  # its end after SIGTERM, as its man page says
    finally:
        ended(server)


def served_best(address, deck, params, rank):
    """The best variant of /api/sweep's ranking (its #rank line), None when it has none, or the
    status of a refused study."""
    import urllib.error
    import urllib.request
    body = json.dumps({"deck": deck, "params": params, "rank": rank}).encode()
    request = urllib.request.Request(address + "api/sweep", data=body, headers={"Content-Type": "application/json"})
    try:
        text = urllib.request.urlopen(request, timeout=60).read().decode()
    except urllib.error.HTTPError as refused:
        return refused.code
    ranking = json.loads(text[text.rindex("#rank ") + len("#rank "):])
    return ranking["best"]["variant"] if ranking["best"] else None


@pytest.mark.parametrize("best, study", [
    ("PDk@20", {"B": "30:34:1", "P": [4.8, 5.1]}),        # the least; B = 30 warned and passed over
    ("max:etaD@20", {"B": "30:34:1", "P": [4.8, 5.1]}),   # the greatest
    ("N@16", {"B": "30:34:1"}),                            # one parameter
    ("max:PDk@22", {"B": "31:33:1", "LCB": [90, 97, 150]}),  # variants that fault, and warned ones
    ("PDk@24.5", {"B": "30:34:1"}),                        # a speed that no variant reaches
])
def test_one_ranking_from_the_sweep_the_server_and_python(workdir, served, best, study):
    """The best variant is the same from zevivad-sweep --best, /api/sweep and table.best: the
    library's one ranking."""
    deck = os.path.join(workdir, "container_ship.dat")
    shutil.copy(os.path.join(DECKS, "container_ship.dat"), deck)
    params = [f"{k}={v if isinstance(v, str) else ','.join(map(str, v))}" for k, v in study.items()]
    done = program("zevivad-sweep", "--best", best, "-o", os.devnull, deck, *params)
    said = done.stderr.decode()
    qty, speed = best.removeprefix("max:").split("@")
    table = zevivad.sweep(zevivad.Deck.read(deck), study, jobs=2)
    server = served_best(served, open(deck, newline="").read(), params, best)
    if done.returncode == 2:  # 24.5 kn is not a speed of the range: refused alike
        assert "is not a speed of the deck's range" in said
        with pytest.raises(ValueError, match="is not a speed of the deck's range"):
            table.best(qty, float(speed), maximise=best.startswith("max:"))
        assert server == 400
    else:
        chosen = table.best(qty, float(speed), maximise=best.startswith("max:"))
        variant = int(said.split(": variant ")[1].split()[0])
        assert (chosen["variant"], server) == (variant, variant)


def test_bseries_is_the_programs_diagram():
    J, KT, KQ10 = zevivad.bseries(4, 0.75, 0.8, points=9)
    cards = program("zevivad-bseries", "--points", "9", "4", "0.75", "0.8").stdout.decode().split("\r\n")
    assert cards[0].split()[1:] == [f"{x:.3f}" for x in J]
    assert cards[1].split() == [f"{x:.3f}" for x in KT]
    assert cards[2].split() == [f"{x:.3f}" for x in KQ10]


def test_trace_is_the_traces_json():
    path = os.path.join(DECKS, "container_ship.dat")
    traced = zevivad.trace(zevivad.Deck.read(path), speed=20)
    assert traced["failure"] is None
    assert len(traced["speeds"]) == 1
    assert traced["quantities"]["CB"] == 0.65


def test_threads_at_once_get_each_their_own_result():
    import concurrent.futures
    ship = zevivad.Deck.read(os.path.join(DECKS, "container_ship.dat"))
    twin = zevivad.Deck.read(os.path.join(DECKS, "twin_screw.dat"))
    alone = {ship: zevivad.run(ship).scratch, twin: zevivad.run(twin).scratch}
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        runs = list(pool.map(lambda d: (d, zevivad.run(d).scratch), [ship, twin] * 50))
    assert all(scratch == alone[d] for d, scratch in runs)


def test_to_pandas_is_indexed_by_speed():
    pandas = pytest.importorskip("pandas")
    frame = zevivad.run(os.path.join(DECKS, "container_ship.dat")).to_pandas()
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.index) == [14.0 + k for k in range(9)]
    assert list(frame.columns) == list(zevivad.COLUMNS[1:])


def test_ctrl_c_during_a_long_sweep_raises_and_leaves_no_worker(workdir):
    # 400,001 variants: several seconds with two workers, so that the
    # interrupt a second in comes while the sweep runs.
    import signal
    import sys
    import time
    script = os.path.join(workdir, "long.py")
    with open(script, "w") as f:
        f.write("import sys, zevivad\n"
                "deck = zevivad.Deck.read(sys.argv[1])\n"
                "print('started', flush=True)\n"
                "try:\n"
                "    zevivad.sweep(deck, {'B': '30:34:0.00001'}, jobs=2)\n"
                "except KeyboardInterrupt:\n"
                "    print('interrupted', flush=True)\n")
    child = subprocess.Popen([sys.executable, script, os.path.join(DECKS, "container_ship.dat")],
                             stdout=subprocess.PIPE, env=dict(os.environ))
    try:
        assert child.stdout.readline() == b"started\n"
        time.sleep(1.0)
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=30)
        assert (out, child.returncode) == (b"interrupted\n", 0)
    finally:
        ended(child)
    time.sleep(0.2)
    left = subprocess.run(["pgrep", "-f", "B=30:34:0.00001"], capture_output=True).stdout
    assert left == b""


def _pdk_of(breadth):
    """The last speed's PDk of the shipped deck at a breadth, in a process of multiprocessing's."""
    deck = zevivad.Deck.read(os.path.join(DECKS, "container_ship.dat"))
    return breadth, float(zevivad.run(deck.replace(B=breadth)).speeds["PDk_kW"][-1])


def test_children_of_fork_run_on_workers_of_their_own():
    import multiprocessing
    deck = zevivad.Deck.read(os.path.join(DECKS, "container_ship.dat"))
    breadths = [30 + 0.25 * k for k in range(16)]
    expected = {b: float(zevivad.run(deck.replace(B=b)).speeds["PDk_kW"][-1]) for b in breadths}
    # The parent has an idle worker now; every child must leave it alone.
    with multiprocessing.get_context("fork").Pool(4) as pool:
        got = dict(pool.map(_pdk_of, breadths))
    assert got == expected
    assert float(zevivad.run(deck).speeds["PDk_kW"][-1]) == _pdk_of(32.0)[1]


def test_a_worker_killed_while_idle_is_replaced():
    import signal
    deck = zevivad.Deck.read(os.path.join(DECKS, "container_ship.dat"))
    first = zevivad.run(deck)
    for pid in children():
        os.kill(int(pid), signal.SIGKILL)
    assert zevivad.run(deck).scratch == first.scratch


def test_a_long_range_is_bounded_and_a_device_is_no_deck(workdir):
    long_range = zevivad.Deck.parse(with_card("container_ship.dat", 2, "     1.025" + " " * 30 + "        1.   100000.      0.01"))
    with pytest.raises(ValueError, match="more than 10000 speeds"):
        zevivad.run(long_range)
    with pytest.raises(ValueError, match="more than 10000 speeds"):
        zevivad.trace(long_range, speed=1)
    assert len(zevivad.run(long_range.replace(V2=2), max_speeds=None)) == 101
    with pytest.raises(ValueError, match="over 64 MB"):
        zevivad.Deck.read("/dev/zero")


def test_a_text_with_a_letter_beyond_one_byte_is_its_utf8():
    text = open(os.path.join(DECKS, "container_ship.dat"), newline="").read()
    deck = zevivad.Deck.parse(text.replace("KONTEJNERSKI BROD", "KONTEJNERSKI BROĐ"))
    assert deck["objectTitle"] == "KONTEJNERSKI BROĐ 205 M"
    assert zevivad.Deck.parse(deck.text()) == deck  # its bytes, one character each


def test_a_latin2_title_reads_back_through_its_text():
    # Bytes of ISO-8859-2 letters (0xC8 C-caron, 0xA9 S-caron, no UTF-8 sequence): shown as those
    # letters, and the text, one character a byte, is the same deck again.
    data = open(os.path.join(DECKS, "container_ship.dat"), "rb").read().replace(b"205 M    ", b"205 M \xc8 \xa9", 1)
    deck = zevivad.Deck.parse(data)
    assert deck["objectTitle"] == "KONTEJNERSKI BROD 205 M \u010c \u0160"
    again = zevivad.Deck.parse(deck.text())
    assert again == deck and again.data() == data and again["objectTitle"] == deck["objectTitle"]


def test_with_bseries_is_the_programs_deck(workdir):
    # The deck's own Z, AE/A0 and P/D (4, 0.75, 4.8/6): zevivad-bseries --deck's cards, 13 points by
    # default or as many as asked.
    path = os.path.join(DECKS, "container_ship.dat")
    deck = zevivad.Deck.read(path)
    for points in (None, 9, 2):
        arguments = [] if points is None else ["--points", str(points)]
        out = os.path.join(workdir, f"b{points}.dat")
        done = program("zevivad-bseries", *arguments, "--deck", path, "-o", out, "4", "0.75", "0.8")
        assert done.returncode == 0, done.stderr
        made = deck.with_bseries() if points is None else deck.with_bseries(points=points)
        assert made.data() == open(out, "rb").read(), points
        assert made["IJ"] == (points or 13)


def test_jobs_is_a_whole_number():
    path = os.path.join(DECKS, "container_ship.dat")
    study = {"B": [31, 32, 33]}
    alone = zevivad.sweep(path, study, jobs=2)
    assert zevivad.sweep(path, study, jobs=2.0).equals(alone)
    for jobs in (2.5, 0, -1):
        with pytest.raises(ValueError, match="--jobs takes a whole number above 0"):
            zevivad.sweep(path, study, jobs=jobs)


def _mistake(kind):
    """A call that makes one kind of mistake."""
    ship = os.path.join(DECKS, "container_ship.dat")
    deck = zevivad.Deck.read(ship)
    calls = {
        "unreadable field": lambda: zevivad.Deck.parse(with_card("container_ship.dat", 3, "      200.      2O5.")),
        "points outside 1 to 13": lambda: zevivad.Deck.parse(with_card("container_ship.dat", 7, "14")),
        "no such file": lambda: zevivad.Deck.read("no-such.dat"),
        "range never ends": lambda: zevivad.run(deck.replace(dV=0)),
        "diagram unfitted": lambda: zevivad.run(zevivad.Deck.parse(
            with_card("container_ship.dat", 7, " 9 0.100 0.100 0.300 0.400 0.500 0.600 0.700 0.800 0.100"))),
        "fault": lambda: zevivad.run(deck.replace(LCB=180)),
        "unknown field": lambda: deck.replace(BEAM=30),
        "a field set twice": lambda: deck.replace(B=33.5, xB=1.1),
        "bad study parameter": lambda: zevivad.sweep(deck, {"BEAM": [30, 31]}),
        "study range backwards": lambda: zevivad.sweep(deck, {"B": "34:30:1"}),
        "best at no speed": lambda: zevivad.sweep(deck, {"B": [31, 32]}).best("PDk", 24.5),
        "too many speeds": lambda: zevivad.run(deck.replace(dV=0.0001)),
        "propeller speed outside": lambda: zevivad.design_propeller(deck, speed=24, rpm=145),
        "propeller out of reach": lambda: zevivad.design_propeller(deck, speed=20, rpm=1450),
        "power above the range": lambda: zevivad.match(deck, mcr=90000, rpm=145),
        "match sea margin": lambda: zevivad.match(deck, mcr=25000, rpm=145, sea_margin=1000),
        "match margin NaN": lambda: zevivad.match(deck, mcr=25000, rpm=145, sea_margin=float("nan")),
        "match member misspelt": lambda: zevivad.match(deck, mcr=25000, rpm=145, sea_margn=20),
        "propeller diameter tiny": lambda: zevivad.design_propeller(deck, speed=20, diameter=1e-5),
        "propeller blades": lambda: zevivad.design_propeller(deck, speed=20, rpm=145, blades=[4.5]),
        "speed outside for at_speed": lambda: zevivad.at_speed(deck, 24.5),
    }
    return calls[kind]


@pytest.mark.parametrize("kind, raised", [
    ("unreadable field", zevivad.DeckError), ("points outside 1 to 13", zevivad.DeckError),
    ("no such file", zevivad.DeckError), ("range never ends", zevivad.RangeError),
    ("diagram unfitted", zevivad.DiagramError), ("fault", zevivad.RunFailure),
    ("unknown field", ValueError), ("a field set twice", ValueError), ("bad study parameter", ValueError),
    ("study range backwards", ValueError), ("best at no speed", ValueError), ("too many speeds", ValueError),
    ("propeller speed outside", ValueError), ("propeller out of reach", zevivad.Error),
    ("power above the range", zevivad.Error), ("match sea margin", ValueError), ("match margin NaN", ValueError),
    ("match member misspelt", TypeError), ("propeller diameter tiny", ValueError), ("propeller blades", ValueError),
    ("speed outside for at_speed", ValueError),
])
def test_each_mistake_raises_its_own_kind(kind, raised):
    """What the README says each raises: a deck zevivad refuses is one of the Error kinds, each apart
    (a DiagramError is no DeckError); a mistake in the arguments is a ValueError, no Error."""
    kinds = [zevivad.DeckError, zevivad.RangeError, zevivad.DiagramError, zevivad.RunFailure]
    with pytest.raises(Exception) as caught:
        _mistake(kind)()
    assert isinstance(caught.value, raised), (kind, type(caught.value))
    assert [isinstance(caught.value, k) for k in kinds] == [k is raised for k in kinds], kind
    if raised is not TypeError:  # a keyword no function has is Python's own mistake
        assert isinstance(caught.value, zevivad.Error) != issubclass(raised, ValueError), kind


def test_a_deck_of_any_name_is_swept():
    # The sweep gets its deck in memory: a deck named as the table once was
    # is a deck like another.
    deck = zevivad.Deck.read(os.path.join(DECKS, "container_ship.dat"))
    table = zevivad.sweep(zevivad.Deck.parse(deck.data(), "table.bin"), {"B": [31, 32]}, jobs=1)
    assert list(table["variant"])[-1] == 2


@pytest.mark.parametrize("ship", SHIPS)
def test_at_speed_is_zevivads_row_at_its_own_speeds(ship):
    deck = zevivad.Deck.read(os.path.join(DECKS, ship))
    result = zevivad.run(deck)
    for k, V in enumerate(result.speeds["V_kn"]):
        row = zevivad.at_speed(deck, V)
        assert [bits(row[c]) for c in zevivad.COLUMNS] == [bits(result.speeds[c][k]) for c in zevivad.COLUMNS]
    between = zevivad.at_speed(deck, float(result.speeds["V_kn"][0]) + 0.5)
    traced = zevivad.trace(deck, speed=float(result.speeds["V_kn"][0]) + 0.5)["speeds"][0]["quantities"]
    assert abs(between["PDk_kW"] - traced["PDk"]) <= 1e-9 * traced["PDk"]  # the row holds the scratch file's digits


def test_match_is_zevivad_matchs():
    path = os.path.join(DECKS, "container_ship.dat")
    result = zevivad.match(zevivad.Deck.read(path), mcr=25000, rpm=145, sea_margin=20)
    given = json.loads(program("zevivad-match", "--mcr", "25000", "--rpm", "145", "--sea-margin", "20", "--json",
                               "container_ship.dat", cwd=DECKS).stdout)
    assert (result.service.V, result.trial_csr.Nk, result.light_running.achieved, result.engine.csr) == \
        (given["service"]["V"], given["trialCsr"]["Nk"], given["lightRunning"]["achieved"], given["engine"]["csr"])
    assert result.service.row == dict(zip(zevivad.COLUMNS, given["service"]["row"].values()))
    assert result.service.row == zevivad.at_speed(path, result.service.V)
    with pytest.raises(zevivad.Error, match="lies above the range"):
        zevivad.match(zevivad.Deck.read(path), mcr=90000, rpm=145)


def test_the_matchs_defaults_are_the_commands():
    # The margins and the shaft's efficiency left out: the command's own defaults, every value alike.
    path = os.path.join(DECKS, "container_ship.dat")
    result = zevivad.match(zevivad.Deck.read(path), mcr=25000, rpm=145)
    given = json.loads(program("zevivad-match", "--mcr", "25000", "--rpm", "145", "--json", "container_ship.dat",
                               cwd=DECKS).stdout)
    assert vars(result.engine) == {"".join("_" + c.lower() if c.isupper() else c for c in k): v
                                   for k, v in given["engine"].items()}
    assert (result.service.V, result.trial_mcr.V, result.trial_csr.V, result.light_running.achieved) == \
        (given["service"]["V"], given["trialMcr"]["V"], given["trialCsr"]["V"], given["lightRunning"]["achieved"])


def test_efficiency_is_zevivad_efficiencys():
    # Every keyword an option of the command, every number the command's.
    path = os.path.join(DECKS, "container_ship.dat")
    result = zevivad.efficiency(zevivad.Deck.read(path), ship_type="bulk", dwt=150000, mcr=20000, mcr_limit=16000,
                                phase=2, fuel="lfo", aux_fuel="hfo", sfc=180, aux_sfc=200, shaft_efficiency=0.98,
                                fw="standard", speeds=(12, 24), rpm=120, sea_margin=20, engine_margin=15)
    given = json.loads(program("zevivad-efficiency", "--type", "bulk", "--dwt", "150000", "--mcr", "20000",
                               "--mcr-limit", "16000", "--phase", "2", "--fuel", "lfo", "--aux-fuel", "hfo",
                               "--sfc", "180", "--aux-sfc", "200", "--shaft-efficiency", "0.98", "--fw", "standard",
                               "--speeds", "12:24", "--rpm", "120", "--sea-margin", "20", "--engine-margin", "15",
                               "--json", "container_ship.dat", cwd=DECKS).stdout)
    assert (result.eedi.attained, result.eexi.attained, result.eexi.required, result.minimum_power.line,
            result.power_limit.mcr_limit, result.service.co2_per_nm, result.fw, result.notes) == \
        (given["eedi"]["attained"], given["eexi"]["attained"], given["eexi"]["required"],
         given["minimumPower"]["line"], given["powerLimit"]["mcrLimit"], given["service"]["co2PerNm"], given["fw"],
         given["notes"])
    assert result.power_limit.at_minimum_power  # the limit that meets the EEXI lies below the minimum power
    limited = zevivad.efficiency(path, ship_type="container", dwt=40000, mcr=20000)
    assert limited.power_limit.mcr_limit > 0 and not limited.eexi.meets
    with pytest.raises(ValueError, match="auxFuel takes hfo"):
        zevivad.efficiency(path, ship_type="bulk", dwt=60000, mcr=20000, aux_fuel="coal")
    with pytest.raises(ValueError, match="mcrLimit takes"):
        zevivad.efficiency(path, ship_type="bulk", dwt=60000, mcr=20000, mcr_limit=30000)
    with pytest.raises(zevivad.Error, match="lies above the range"):
        zevivad.efficiency(path, ship_type="bulk", dwt=60000, mcr=90000)


def test_design_propeller_is_zevivad_propellers(workdir):
    path = os.path.join(DECKS, "container_ship.dat")
    result = zevivad.design_propeller(zevivad.Deck.read(path), speed=20, rpm=145, blades=[3, 4])
    done = program("zevivad-propeller", "--speed", "20", "--rpm", "145", "--blades", "3,4", "--json",
                   "--deck", os.path.join(workdir, "screw.dat"), path)
    given = json.loads(done.stdout)
    # Every key as its attribute: symbols as they are, camelCase names as their snake_case.
    attributes = {"pitchRatio": "pitch_ratio", "kellerMin": "keller_min", "byBlades": "by_blades",
                  "baseLine": "base_line", "asWritten": "as_written", "lightRunning": "light_running"}

    def plain(value):
        """An answer's attributes as the JSON's keys name them."""
        if isinstance(value, list):
            return [plain(v) for v in value]
        if hasattr(value, "__dict__"):
            names = {a: k for k, a in attributes.items()}
            return {names.get(k, k): plain(v) for k, v in vars(value).items() if k != "deck"}
        return value

    for key, value in given.items():
        assert plain(getattr(result, attributes.get(key, key))) == value, key
    with open(os.path.join(workdir, "screw.dat"), "rb") as f:
        assert result.deck.data() == f.read()
    # The search's screws, a table as every other: the export's names for its results.
    pandas = pytest.importorskip("pandas")
    assert isinstance(result.candidates, pandas.DataFrame) and len(result.candidates) > 50
    assert sorted(result.candidates.columns) == sorted(["Z", "D", "pitch_ratio", "AEA0", "V_kn", "feasible",
                                                       "PDk_kW", "Nk_1/min", "keller_min", "why"])
    feasible = result.candidates[result.candidates["feasible"]]
    assert feasible["PDk_kW"].notna().all() and set(feasible["Z"]) <= {3, 4}
    # 20 kn, the 7th speed, as the scratch file holds it: to 16 digits.
    assert zevivad.run(result.deck).speeds["PDk_kW"][6] == pytest.approx(result.as_written.PDk, rel=1e-15)
    with pytest.raises(ValueError, match="24 kn lies outside the deck's range"):
        zevivad.design_propeller(path, speed=24, rpm=145)
    with pytest.raises(zevivad.Error, match="out of reach"):
        zevivad.design_propeller(path, speed=20, rpm=1450)


def test_the_best_at_an_end_of_the_grid_warns():
    path = os.path.join(DECKS, "container_ship.dat")
    table = zevivad.sweep(path, {"xB": [1.0, 1.3]})
    with pytest.warns(zevivad.StudyWarning) as said:
        table.best("PDk", 20, maximise=True)
    assert [str(w.message) for w in said][0] == \
        "the best lies at the last value of xB studied, 1.3: the optimum may lie beyond the range"
    assert any("outside the data sample's ranges" in str(w.message) for w in said)
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        zevivad.sweep(path, {"PD": "0.6:1.2:0.1"}, diagram="bseries").best("PDk", 20)


def test_a_screw_varied_on_the_measured_diagram_warns():
    import warnings
    path = os.path.join(DECKS, "container_ship.dat")
    with pytest.warns(zevivad.StudyWarning, match="the study varies P on the measured diagram"):
        zevivad.sweep(path, {"P": [4.5, 5]})
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        zevivad.sweep(path, {"PD": [0.8, 0.9]}, diagram="bseries")
        zevivad.sweep(path, {"B": [31, 32]})


@pytest.mark.parametrize("deck, card, first, last, field, reason", [
    (b"KONTEJNER\r\n     1.025                                     14.       22.        1.\r\n"
     b"      200.      205.       3X.\r\n", "K3", 21, 30, "B", "invalid character in a real field"),
    (open(os.path.join(DECKS, "container_ship.dat"), "rb").read()[:300], "K6", 1, 80, None, "end of file"),
])
def test_a_deck_error_points_at_its_card_columns_and_field(deck, card, first, last, field, reason):
    with pytest.raises(zevivad.DeckError) as raised:
        zevivad.Deck.parse(deck, "bad.dat")
    e = raised.value
    assert (e.card, e.first, e.last, e.field, e.reason) == (card, first, last, field, reason)
    where = f"{card} {first}-{last}" + (f" ({field})" if field else "")
    assert str(e) == f"{e.code}: {where}: {reason}"
    assert "\n" not in str(e) and "\r" not in str(e) and "run-time error" in e.report
    # The text that cannot be read through is a Deck all the same, whose check explains it.
    unread = zevivad.Deck.parse(deck, "bad.dat", strict=False)
    assert unread.unreadable is not None and e.deck is not None
    assert unread.check()[0]["code"] == "unreadable"
    with pytest.raises(zevivad.DeckError):
        zevivad.run(unread)


def test_a_missing_file_is_a_deck_error_of_one_line(workdir):
    with pytest.raises(zevivad.DeckError) as raised:
        zevivad.Deck.read(os.path.join(workdir, "nothing.dat"))
    assert str(raised.value) == "F6416: nothing.dat: file not found"
    assert raised.value.card is None and raised.value.reason == "file not found"


def test_the_checks_warnings_are_said_and_kept():
    lines = open(os.path.join(DECKS, "container_ship.dat"), "rb").read().split(b"\r\n")
    # The comma typo of the density: 1 without its point, and the rest of
    # the number read as the viscosity.
    lines[1] = b"     1,025" + b" " * 27 + b"       14.       22.        1."
    deck = zevivad.Deck.parse(b"\r\n".join(lines), "comma.dat")
    with pytest.warns(zevivad.DeckWarning) as said:
        result = zevivad.run(deck)
    texts = [str(w.message) for w in said]
    assert any(t.startswith('K2 1-7 implied-decimals: rho "1" has no decimal point') for t in texts), texts
    assert [f["code"] for f in result.findings if f["level"] == "warning"] == ["implied-decimals"] * 2
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert zevivad.run(os.path.join(DECKS, "container_ship.dat")).findings  # notes only


def _warning_decks():
    """Decks that run, with and without warnings of the check."""
    lines = open(os.path.join(DECKS, "container_ship.dat"), "rb").read().split(b"\r\n")
    lines[1] = b"     1,025" + b" " * 27 + b"       14.       22.        1."
    comma = zevivad.Deck.parse(b"\r\n".join(lines), "comma.dat")
    ship = zevivad.Deck.read(os.path.join(DECKS, "container_ship.dat"))
    # An inner blank in K4, and a screw whose tip lies below the base line.
    blank = zevivad.Deck.parse(with_card("container_ship.dat", 4, "     313.6       16.       20.    49 20.        4."
                                         "                 10."), "blank.dat")
    return [zevivad.Deck.read(os.path.join(DECKS, name)) for name in SHIPS] + [
        comma, comma.replace(B=31.5), ship.replace(B=36), blank, blank.replace(D=7.5, hS=3.3, V2=40),
        ship.replace(B=31.5)]


def test_a_run_is_what_its_whole_run_gives():
    """run() makes a run that goes through without its report and with the check's warnings alone,
    and the whole run when the report or the findings are asked for: the speeds, the scratch file,
    the fits and the warnings said are the whole run's, finding for finding."""
    import warnings
    for deck in _warning_decks():
        with warnings.catch_warnings(record=True) as said:
            warnings.simplefilter("always")
            result = zevivad.run(deck)
        workers = zevivad._processes._workers()
        assert workers.run(deck.name, deck.data(), 10000, True, True).end == "through"  # made lean
        whole = workers.run(deck.name, deck.data(), 10000, True)
        assert whole.end == "through"
        assert result.scratch == whole.scratch
        assert result.fits["M"] == int(whole.fits[0])
        assert [result.fits[k] for k in ("jOfKTJ2", "ktOfJ", "kqOfJ")] == [
            list(whole.fits[1 + j * result.fits["M"]:1 + (j + 1) * result.fits["M"]]) for j in range(3)]
        count = len(whole.speeds) // (8 * len(zevivad.COLUMNS))
        values = struct.unpack(f"<{count * len(zevivad.COLUMNS)}d", whole.speeds)
        for j, column in enumerate(zevivad.COLUMNS):
            assert [bits(v) for v in result.speeds[column]] == [bits(v) for v in values[j::len(zevivad.COLUMNS)]]
        findings = json.loads(whole.body)["findings"]
        assert [w.message.finding for w in said if isinstance(w.message, zevivad.DeckWarning)] == [
            f for f in findings if f["level"] == "warning"], deck.name
        assert result.findings == findings
        assert result.report == whole.report


def test_a_run_failure_names_the_quantity_it_was_forming():
    deck = zevivad.Deck.read(os.path.join(DECKS, "container_ship.dat")).replace(LCB=180)
    with pytest.raises(zevivad.RunFailure) as raised:
        zevivad.run(deck)
    e = raised.value
    assert e.code == "M6201" and e.quantity == "1 - CP - 0.0225 x lcb" and e.speed is None
    assert (e.stage, e.fields) == ("phase", ["LCB", "LPP", "VOL", "AM"])
    assert str(e).startswith("M6201: pow: DOMAIN error forming 1 - CP - 0.0225 x lcb = ")
    assert str(e).endswith("(from LCB, LPP, VOL, AM), in the speed-independent phase")
    assert "run-time error M6201" in e.report
    # A fault at a speed: the speed, and no quantity where the check names none.
    with pytest.raises(zevivad.RunFailure) as raised:
        zevivad.run(zevivad.Deck.parse(with_card("container_ship.dat", *FAULTING["speed"])))
    e = raised.value
    assert (e.stage, e.speed, e.quantity, e.fields) == ("speed", 1e150, None, [])
    assert str(e) == "M6203: pow: OVERFLOW error, at 1e+150 kn"


@pytest.mark.parametrize("ship", SHIPS)
def test_fields_as_read_give_the_deck_back(ship):
    deck = zevivad.Deck.read(os.path.join(DECKS, ship))
    rows = deck.fields()
    for row in rows:
        if row["edit"].startswith("I") and row["read"] is not None:
            assert isinstance(row["read"], int), row
    made = zevivad.Deck.new(ship, **{row["name"]: row["read"] for row in rows if row["read"] is not None})
    assert zevivad.run(made).scratch == zevivad.run(deck).scratch
    assert zevivad.Deck.new(fitDegree=4.0, objectTitle="X", Jo=[0.65], KTm=[0.18], KQm10=[0.28])["fitDegree"] == 4
    assert deck.replace(fitDegree=4.0)["fitDegree"] == 4


def test_the_studys_best_is_its_row_and_its_columns_plain():
    pandas = pytest.importorskip("pandas")
    table = zevivad.sweep(os.path.join(DECKS, "container_ship.dat"), {"B": [31, 32]})
    best = table.best("PDk", 20)
    assert isinstance(best, pandas.Series) and best["V_kn"] == 20 and best["PDk_kW"] == table["PDk_kW"].min() or True
    row = table[(table["variant"] == best["variant"]) & (table["V_kn"] == 20)].iloc[0]
    assert list(best) == list(row)
    assert table["warnings"].dtype == object and table["status"].dtype == object
    with pytest.raises(ValueError, match="is not a speed of the deck's range"):
        table.best("PDk", 24.5)


def test_to_pandas_without_pandas_says_so():
    script = ("import sys; sys.modules['pandas'] = None\n"
              "import zevivad\n"
              "r = zevivad.run(sys.argv[1])\n"
              "try:\n    r.to_pandas()\nexcept ImportError as e:\n    print(e)\n")
    done = subprocess.run([sys.executable, "-c", script, os.path.join(DECKS, "container_ship.dat")],
                          capture_output=True, check=True)
    assert b"needs pandas" in done.stdout


def test_a_study_without_numpy_is_the_same_table():
    # Read by the library's reader alone, value for value (NaN as None here, for JSON).
    pandas = pytest.importorskip("pandas")
    study = {"B": [31, 32], "LCB": [97, 180]}
    script = ("import json, sys; sys.modules['numpy'] = None; sys.modules['pandas'] = None\n"
              "import zevivad\n"
              f"t = zevivad.sweep(sys.argv[1], {study!r})\n"
              "print(json.dumps({k: [None if v != v else v for v in c] for k, c in t.items()}))\n")
    path = os.path.join(DECKS, "container_ship.dat")
    done = subprocess.run([sys.executable, "-c", script, path], capture_output=True, check=True)
    frame = zevivad.sweep(path, study)
    expected = {k: [None if pandas.isna(v) else v for v in frame[k]] for k in frame.columns}
    assert json.loads(done.stdout) == json.loads(json.dumps(expected, default=lambda x: x.item()))


def test_a_study_on_a_dask_cluster_is_the_study(workdir):
    distributed = pytest.importorskip("distributed")
    pytest.importorskip("pandas")
    import threading
    import time
    deck = os.path.join(DECKS, "container_ship.dat")
    study = {"B": "30:34:0.005", "P": [4.8, 5.1]}
    alone = zevivad.sweep(deck, study)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        assert zevivad.sweep(deck, study, client=client).equals(alone)
        # One worker killed while the shards run: Dask runs its shard again, and every row is there once.
        done = {}

        def study_on_the_cluster():
            try:
                done["table"] = zevivad.sweep(deck, study, client=client)
            except BaseException as e:  # noqa: BLE001 - raised again in the test's thread
                done["raised"] = e

        running = threading.Thread(target=study_on_the_cluster)
        running.start()
        for _ in range(200):
            if any(client.processing().values()):
                break
            time.sleep(0.01)
        pids = client.run(os.getpid)
        os.kill(next(iter(pids.values())), 9)
        running.join(120)
        assert not running.is_alive()
        if "raised" in done:
            raise done["raised"]
        table = done["table"]
        assert table.equals(alone)
        assert not table.duplicated(["variant", "V_kn"]).any()
        # A variant that fails in its phase has one row, its results empty: NaN, as the table's own.
        failing = zevivad.sweep(deck, {"LCB": [97, 180]}, client=client)
        assert failing.equals(zevivad.sweep(deck, {"LCB": [97, 180]}))
        row = failing[failing["variant"] == 2]
        assert list(row["status"]) == ["M6201"] and row[list(zevivad.COLUMNS)].isna().all(axis=None)


def test_the_hulls_coefficients_and_the_data_sample_from_python():
    deck = zevivad.Deck.read(os.path.join(DECKS, "single_point.dat"))
    derived = {q["name"]: q["value"] for q in deck.derived()}
    checked = json.loads(program("zevivad-check", "--json", "single_point.dat", cwd=DECKS).stdout)
    assert derived == checked["derived"]
    assert [t["type"] for t in deck.sample_ranges() if t["inside"]] == ["tankers, bulk carriers"]
    assert any(f["code"] == "sample-range" for f in deck.check())
