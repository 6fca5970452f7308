"""zevivad-serve's own tests: the API gives what the programs give, byte for
byte; every limit is answered with its status and a message; nothing but
the page's assets is served; requests addressed elsewhere are refused; a
faulting deck beside good ones in parallel and a killed worker touch no
other request; a thousand requests leave the server's memory flat."""

import http.client
import json
import os
import re
import signal
import subprocess
import tempfile
import threading
import time

import pytest

BIN = os.environ["ZEVIVAD_BIN"]
DECKS = os.path.join(os.environ["ZEVIVAD_E2E_DATA"], "decks")
SHIP = "container_ship.dat"  # in DECKS, where the programs run
DECK = open(os.path.join(DECKS, SHIP), encoding="ascii", newline="").read()


def program(name, *arguments, cwd=DECKS, stdin=None):
    return subprocess.run([os.path.join(BIN, name), *arguments], cwd=cwd, input=stdin, capture_output=True)


def with_card(card, text):
    lines = DECK.split("\r\n")
    lines[card - 1] = text
    return "\r\n".join(lines)


# The second speed of a long range overflows: one speed done, then M-code.
FAULTING = with_card(2, "     1.025" + " " * 30 + "       10.   1.E+151   1.E+150")


class Server:
    """zevivad-serve on a free port, ended in a with block or by stop(): SIGTERM, then status 0
    within its time, as the man page says; killed whatever happens, so that no test leaves one."""

    def __init__(self, *arguments, env=None):
        self.process = subprocess.Popen([os.path.join(BIN, "zevivad-serve"), "--port", "0", *arguments],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        env=dict(os.environ, **(env or {})))
        try:
            line = self.process.stdout.readline()
            match = re.search(r"serving http://([^/]+):(\d+)/", line)
            assert match, line
        except BaseException:
            self.kill()
            raise
        self.host, self.port = match.group(1), int(match.group(2))

    def __enter__(self):
        return self

    def __exit__(self, failed, *_):
        if failed:
            self.kill()
        else:
            self.stop()

    def request(self, method, path, body=None, headers=None, raw=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        sent = {"Host": f"127.0.0.1:{self.port}"}
        sent.update(headers or {})
        data = raw if raw is not None else (json.dumps(body).encode() if body is not None else None)
        if data is not None:
            sent.setdefault("Content-Type", "application/json")
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        for k, v in sent.items():
            connection.putheader(k, v)
        if data is not None:
            connection.putheader("Content-Length", str(len(data)))
        connection.endheaders(data)
        response = connection.getresponse()
        content = response.read()
        connection.close()
        return response.status, dict(response.getheaders()), content

    def post(self, path, body, **kw):
        return self.request("POST", path, body, **kw)

    def rss_kb(self):
        with open(f"/proc/{self.process.pid}/status") as f:
            return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))

    def workers(self):
        mine = str(self.process.pid)
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat") as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                    if fields[1] == mine and fields[0] != "Z":
                        found.append(int(entry))
                except OSError:
                    pass
        return found

    def stop(self, sign=signal.SIGTERM, timeout=10):
        """Signals the server and waits for its end: its status, asserted to be 0."""
        if self.process.poll() is None:
            self.process.send_signal(sign)
        try:
            status = self.process.wait(timeout=timeout)
        finally:
            self.kill()
        assert status == 0, f"zevivad-serve ended with status {status} after {signal.Signals(sign).name}"

    def kill(self):
        """Ends the server at once if it still runs; what it said on its error output is .said."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if not self.process.stderr.closed:
            self.said = self.process.stderr.read()
            self.process.stdout.close()
            self.process.stderr.close()


def in_threads(count, work):
    """work(k) for k = 0 .. count-1, each in a thread of its own, all started together; the results
    in order, every thread's exception raised here, in the test's own thread."""
    together = threading.Barrier(count)
    results, raised = [None] * count, [None] * count

    def each(k):
        try:
            together.wait()
            results[k] = work(k)
        except BaseException as e:  # noqa: BLE001 - raised again below
            raised[k] = e

    threads = [threading.Thread(target=each, args=(k,)) for k in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for e in raised:
        if e is not None:
            raise e
    return results


@pytest.fixture(scope="module")
def server():
    with Server(os.path.join(DECKS, SHIP)) as s:
        yield s


def test_run_is_zevivad_export_and_check(server):
    status, headers, body = server.post("/api/run", {"deck": DECK, "name": "container_ship.dat"})
    assert status == 200
    answer = json.loads(body)
    exported = json.loads(program("zevivad-export", "--json", SHIP).stdout)
    for key in ("deck", "objectTitle", "calculationTitle", "units", "speeds"):
        assert answer[key] == exported[key], key
    fits = json.loads(program("zevivad-export", "--json", "--what", "fits", SHIP).stdout)
    assert answer["fits"] == fits
    check = json.loads(program("zevivad-check", "--json", SHIP).stdout)
    assert answer["findings"] == check["findings"]
    assert answer["failure"] is None and answer["end"] is None
    assert "Access-Control-Allow-Origin" not in headers


def test_check_and_files_are_the_programs_bytes(server):
    status, _, body = server.post("/api/check", {"deck": DECK, "name": "container_ship.dat"})
    assert status == 200 and body == program("zevivad-check", "--json", SHIP).stdout
    for which, arguments in (("csv", []), ("json", ["--json"])):
        status, _, body = server.post("/api/file", {"deck": DECK, "name": "container_ship.dat", "file": which})
        assert status == 200 and body == program("zevivad-export", *arguments, SHIP).stdout, which
    with tempfile.TemporaryDirectory() as directory:
        with open(os.path.join(directory, "container_ship.dat"), "w", newline="") as f:
            f.write(DECK)
        assert program("zevivad", cwd=directory, stdin=b"container_ship.dat\n").returncode == 0
        for name in ("ZEVIVAD.PRT", "ZEVIVAD.TMP"):
            status, _, body = server.post("/api/file", {"deck": DECK, "name": "container_ship.dat", "file": name})
            assert status == 200 and body == open(os.path.join(directory, name), "rb").read(), name


def test_sweep_streams_zevivad_sweeps_bytes(server):
    params = ["B=31:33:0.5", "P=7.3,7.9"]
    status, headers, body = server.post("/api/sweep", {"deck": DECK, "params": params, "best": "PDk@20"})
    assert status == 200 and headers["Content-Type"].startswith("text/csv")
    assert headers.get("Transfer-Encoding") == "chunked"
    assert body == program("zevivad-sweep", "--quiet", "--best", "PDk@20", SHIP, *params).stdout
    status, _, body = server.post("/api/sweep", {"deck": DECK, "params": ["PD=0.9:1.3:0.2"], "diagram": "bseries"})
    assert status == 200
    assert body == program("zevivad-sweep", "--quiet", "--diagram", "bseries", SHIP, "PD=0.9:1.3:0.2").stdout


@pytest.mark.parametrize("rank", ["PDk@20", "max:etaD@20", "PDk@20.5", "N@16"])
def test_a_ranked_sweep_is_the_sweeps_table_and_its_best(server, rank):
    """The table, then the library's ranking after it; the best is zevivad-sweep --best's."""
    params = ["B=30:34:1", "P=4.8,5.1"]
    status, _, body = server.post("/api/sweep", {"deck": DECK, "params": params, "rank": rank})
    said = program("zevivad-sweep", "--best", rank, "-o", os.devnull, SHIP, *params).stderr.decode()
    if "is not a speed of the deck's range" in said:  # refused alike, before any variant runs
        assert status == 400 and json.loads(body)["error"] in said
        return
    assert status == 200
    table, _, last = body.rpartition(b"#rank ")
    assert table == program("zevivad-sweep", "--quiet", SHIP, *params).stdout
    ranking = json.loads(last)
    if ranking["best"] is None:
        assert "no variant" in said, said
    else:
        best = ranking["best"]
        assert f"variant {best['variant']} ({best['values']}), {best['value']:.10g}" in said
        assert f"{ranking['notOk'] + ranking['warned']} variants: {ranking['notOk']} not ok, " \
               f"{ranking['warned']} with warnings" in said
    assert [e["variant"] for e in ranking["each"]] == list(range(1, 11))
    # P varied on the measured diagram: the sweep's own warning, word for word.
    warning = said[said.index("zevivad-sweep: warning: ") + 24:].strip()
    assert ranking["warning"] == warning
    notes = [line[len("zevivad-sweep: note: "):] for line in said.splitlines() if line.startswith("zevivad-sweep: note: ")]
    assert ranking["notes"] == notes
    status, _, body = server.post("/api/sweep", {"deck": DECK, "params": params, "rank": "Power@20"})
    assert status == 400 and b"--best takes" in body


def test_the_propeller_is_zevivad_propellers(server):
    """The design and its deck as the command gives them; its mistakes and its failures by status."""
    status, _, body = server.post("/api/propeller", {"deck": DECK, "propeller": {"speed": 20, "rpm": 145}})
    assert status == 200
    answer = json.loads(body)
    with tempfile.TemporaryDirectory() as work:
        deck = os.path.join(work, "screw.dat")
        done = program("zevivad-propeller", "--speed", "20", "--rpm", "145", "--json", "--deck", deck, SHIP)
        given = json.loads(done.stdout)
        assert {k: answer[k] for k in given} == given
        assert answer["deck"] == open(deck, encoding="ascii", newline="").read()
    assert answer["condition"] == "speed-rpm" and len(answer["candidates"]) > 25
    for propeller, code, says in [({"speed": 24, "rpm": 145}, 400, "24 kn lies outside the deck's range"),
                                  ({"speed": 20, "rpm": 1450}, 422, "is out of reach"),
                                  ({"speed": 20}, 400, "give speed with rpm or diameter")]:
        status, _, body = server.post("/api/propeller", {"deck": DECK, "propeller": propeller})
        assert status == code and says in json.loads(body)["error"], body


def test_the_match_is_zevivad_matchs_with_its_defaults(server):
    """The engine's margins left out are the command's defaults; a power the range does not reach
    is 422 with the command's own message."""
    status, _, body = server.post("/api/match", {"deck": DECK, "name": SHIP, "engine": {"mcr": 25000, "rpm": 145}})
    done = program("zevivad-match", "--mcr", "25000", "--rpm", "145", "--json", SHIP)
    assert status == 200 and done.returncode == 0
    assert json.loads(body) == json.loads(done.stdout)
    status, _, body = server.post("/api/match", {"deck": DECK, "engine": {"mcr": 90000, "rpm": 145}})
    done = program("zevivad-match", "--mcr", "90000", "--rpm", "145", "--json", SHIP)
    assert (status, done.returncode) == (422, 1)
    error = json.loads(body)["error"]
    assert "lies above the range" in error and error in done.stderr.decode()


def test_the_efficiency_is_zevivad_efficiencys(server):
    """The same answer as the command's, member for option; a power beyond the range is 422 with
    the command's own message."""
    ship = {"type": "container", "dwt": 40000, "mcr": 20000, "rpm": 120, "fw": "standard"}
    status, _, body = server.post("/api/efficiency", {"deck": DECK, "name": SHIP, "efficiency": ship})
    done = program("zevivad-efficiency", "--type", "container", "--dwt", "40000", "--mcr", "20000", "--rpm", "120",
                   "--fw", "standard", "--json", SHIP)
    assert status == 200 and done.returncode == 0
    assert json.loads(body) == json.loads(done.stdout)
    status, _, body = server.post("/api/efficiency", {"deck": DECK, "efficiency": dict(ship, mcr=90000)})
    assert status == 422 and "lies above the range" in json.loads(body)["error"]


KEY = re.compile(r"[A-Za-z][A-Za-z0-9]*\Z")


def keys_of(value, where="", found=None):
    """Every key of a JSON value with where it stands."""
    found = [] if found is None else found
    if isinstance(value, dict):
        for key, inner in value.items():
            found.append((key, where))
            keys_of(inner, f"{where}.{key}", found)
    elif isinstance(value, list):
        for inner in value:
            keys_of(inner, f"{where}[]", found)
    return found


def test_every_json_is_camel_case(server):
    """Every --json of the programs and every answer of the API: keys of one style, camelCase or the
    method's symbols as they are (PDk, etaO, KT), never with an underscore or a dash."""
    answers = {}
    for name, arguments in [("zevivad-check", ["--json", SHIP]), ("zevivad-check", ["--json", "twin_screw.dat"]),
                            ("zevivad-export", ["--json", SHIP]), ("zevivad-export", ["--json", "--what", "fits", SHIP]),
                            ("zevivad-trace", ["--json", SHIP]),
                            ("zevivad-match", ["--mcr", "25000", "--rpm", "145", "--json", SHIP]),
                            ("zevivad-propeller", ["--speed", "20", "--rpm", "145", "--blades", "3,4", "--json", SHIP])]:
        done = program(name, *arguments)
        assert done.returncode == 0, (name, done.stderr)
        answers[" ".join([name] + arguments)] = json.loads(done.stdout)
    deck = {"deck": DECK, "name": SHIP}
    for method, path, body in [("GET", "/api/deck", None), ("GET", "/api/catalogue", None),
                               ("POST", "/api/run", deck), ("POST", "/api/run", {"deck": FAULTING}),
                               ("POST", "/api/check", deck), ("POST", "/api/file", dict(deck, file="json")),
                               ("POST", "/api/edit", dict(deck, set={"B": "33"})),
                               ("POST", "/api/variant", dict(deck, params=["B=31,32"], variant=2)),
                               ("POST", "/api/match", dict(deck, engine={"mcr": 25000, "rpm": 145})),
                               ("POST", "/api/match", dict(deck, engine={"mcr": 90000, "rpm": 145})),
                               ("POST", "/api/propeller", dict(deck, propeller={"speed": 20, "rpm": 145, "blades": [3, 4]})),
                               ("POST", "/api/efficiency",
                                dict(deck, efficiency={"type": "tanker", "dwt": 30000, "mcr": 20000, "rpm": 120})),
                               ("POST", "/api/sweep", dict(deck, params=["x"]))]:
        answers[f"{method} {path}"] = json.loads(server.request(method, path, body)[2])
    body = server.post("/api/sweep", dict(deck, params=["B=31:33:1"], rank="PDk@20"))[2]
    answers["/api/sweep #rank"] = json.loads(body[body.rindex(b"#rank ") + 6:])
    wrong = [(source, key, where) for source, answer in answers.items() for key, where in keys_of(answer)
             if not KEY.match(key)]
    assert wrong == [], "\n".join(map(str, wrong))


@pytest.mark.parametrize("path, member, value, says", [
    ("/api/match", "engine", {"mcr": 25000, "rpm": 145, "extra": 1}, "the engine has no member extra"),
    ("/api/match", "engine", {"mcr": 25000, "rpm": 145, "seaMargn": 20}, "the engine has no member seaMargn"),
    ("/api/match", "engine", {"mcr": 25000, "rpm": 145, "seaMargin": 1000}, "seaMargin takes 0 to 100 %"),
    ("/api/match", "engine", {"mcr": 25000, "rpm": 145, "shaftEfficiency": 4.9e-324}, "shaftEfficiency takes 0.5"),
    ("/api/propeller", "propeller", {"speed": 20, "diameter": 1e-5}, "diameter takes 0.66 to 6.60 m"),
    ("/api/propeller", "propeller", {"speed": 20, "diameter": 99.9999}, "diameter takes 0.66 to 6.60 m"),
    ("/api/propeller", "propeller", {"speed": 20, "rpm": 145, "minDiameter": 7}, "minDiameter takes 0.66"),
    ("/api/propeller", "propeller", {"speed": 20, "rpm": 145, "blades": [4294967300]}, "blades takes blade counts"),
    ("/api/propeller", "propeller", {"speed": 20, "rpm": 145, "colour": "red"}, "the propeller has no member colour"),
    ("/api/efficiency", "efficiency", {"type": "tanker", "dwt": 0, "mcr": 20000}, "dwt takes the deadweight"),
    ("/api/efficiency", "efficiency", {"type": "ferry", "dwt": 9000, "mcr": 20000}, "type takes bulk, gas"),
    ("/api/efficiency", "efficiency", {"type": "tanker", "dwt": 30000, "mcr": 20000, "phase": 7}, "phase takes 0"),
    ("/api/efficiency", "efficiency", {"type": "tanker", "dwt": 30000, "mcr": 20000, "colour": 1},
     "the efficiency has no member colour"),
])
def test_a_requests_mistake_names_its_member(server, path, member, value, says):
    status, _, body = server.post(path, {"deck": DECK, member: value})
    assert status == 400 and says in json.loads(body)["error"], body
    assert "--" not in json.loads(body)["error"]


def test_a_title_typed_into_a_latin2_deck_is_latin2(server):
    # A deck of Latin-2 bytes comes as their letters; what is typed goes in
    # as Latin-2 too, one byte a letter, and reads back as typed.
    deck = DECK.replace("OPTIMIZACIJA VIJKA V1", "PRORA\u010cUN VIJKA  V1")
    body = {"deck": deck, "encoding": "iso-8859-2", "typed": True}
    status, _, answer = server.post("/api/edit", dict(body, set={"calculationTitle": "PRORA\u010cUN"}))
    assert status == 200
    edited = json.loads(answer)["deck"]
    assert edited.split("\r\n")[0][30:60] == "PRORA\u010cUN".ljust(30)
    status, _, answer = server.post("/api/check", {"deck": edited, "encoding": "iso-8859-2"})
    assert json.loads(answer)["fields"][1]["read"].rstrip() == "PRORA\u010cUN"
    status, _, answer = server.post("/api/edit", dict(body, set={"calculationTitle": "\u0160" * 30}))
    assert status == 200 and json.loads(answer)["deck"].split("\r\n")[0][30:60] == "\u0160" * 30
    status, _, answer = server.post("/api/edit", dict(body, set={"calculationTitle": "\u20ac"}))
    assert status == 400 and "ISO-8859-2" in json.loads(answer)["error"]
    for wrong in ({"typed": "yes"}, {"set": ["B"]}, {"encoding": 5}):
        assert server.post("/api/edit", dict(body, **wrong))[0] == 400
    assert server.post("/api/variant", {"deck": DECK, "params": ["B=31,32"], "diagram": 1, "variant": 1})[0] == 400


def test_edit_and_variant_decks_are_the_sweeps(server):
    with tempfile.TemporaryDirectory() as directory:
        program("zevivad-sweep", "--quiet", "--decks", directory, "-o", os.devnull, SHIP, "B=33.5", "xT=1.1")
        expected = open(os.path.join(directory, "container_ship-v1.dat"), newline="").read()
    status, _, body = server.post("/api/edit", {"deck": DECK, "set": {"B": "33.5", "xT": "1.1"}})
    assert status == 200 and json.loads(body)["deck"] == expected
    status, _, body = server.post("/api/variant", {"deck": DECK, "params": ["B=33.5", "xT=1.1"], "variant": 1})
    assert status == 200 and json.loads(body)["deck"] == expected
    # Typed: the characters as they are, no point added.
    status, _, body = server.post("/api/edit", {"deck": DECK, "set": {"rho": "1025"}, "typed": True})
    assert json.loads(body)["deck"].split("\r\n")[1].startswith("      1025 ")
    # A title is left-justified; nothing else of the card changes.
    status, _, body = server.post("/api/edit", {"deck": DECK, "set": {"objectTitle": "BROD"}, "typed": True})
    first = DECK.split("\r\n")[0]
    assert json.loads(body)["deck"].split("\r\n")[0] == "BROD" + " " * 26 + first[30:]
    status, _, body = server.post("/api/edit", {"deck": DECK, "set": {"rho": "12345678901"}, "typed": True})
    assert status == 400 and "does not fit the 10 columns of rho" in json.loads(body)["error"]


def test_typing_reaches_the_diagram_and_mends_an_unreadable_deck(server):
    lines = DECK.split("\r\n")
    # A diagram point where the deck has it, and one beyond IJ at its columns.
    status, _, body = server.post("/api/edit", {"deck": DECK, "typed": True,
                                                "set": {"KTm(3)": "0.250", "Jo(10)": "0.900"}})
    edited = json.loads(body)["deck"].split("\r\n")
    assert edited[7] == lines[7][:14] + " 0.250" + lines[7][20:]
    assert edited[6] == lines[6] + " 0.900"
    assert edited[:6] == lines[:6] and edited[8:] == lines[8:]
    # A density that cannot be read: the deck reads no further, the field
    # can still be typed into, and the deck then runs.
    broken = with_card(2, "      1.0X" + lines[1][10:])
    assert json.loads(server.post("/api/run", {"deck": broken})[2])["failure"]["code"].startswith("F")
    status, _, body = server.post("/api/edit", {"deck": broken, "set": {"rho": "1.025"}, "typed": True})
    assert status == 200 and json.loads(body)["deck"] == DECK.replace("     1.025", "     1.025", 1)
    assert json.loads(server.post("/api/run", {"deck": json.loads(body)["deck"]})[2])["failure"] is None
    # A deck whose run faults in its phase (the centre of buoyancy far
    # forward) is typed into all the same.
    phase = with_card(3, "      200.      205.       32.       10.       10.      180.    42640.")
    assert json.loads(server.post("/api/run", {"deck": phase})[2])["failure"]["code"].startswith("M")
    status, _, body = server.post("/api/edit", {"deck": phase, "set": {"LCB": "97."}, "typed": True})
    assert status == 200 and json.loads(body)["deck"] == DECK


@pytest.mark.parametrize("path, body, status, message", [
    ("/api/run", "{not json", 400, "not a JSON object"),
    ("/api/run", json.dumps({"deck": 5}), 400, "no \"deck\" text"),
    ("/api/edit", json.dumps({"deck": "", "set": {"B": "1"}}), 400, "cannot be read through"),
    ("/api/edit", json.dumps({"deck": DECK, "set": {"B": "123456789012"}}), 400, "does not fit"),
    ("/api/sweep", json.dumps({"deck": DECK, "params": ["B=1:100001:1"]}), 400, "more than the 100000"),
    ("/api/sweep", json.dumps({"deck": DECK, "params": ["B=31:33:1"], "decks": "/tmp"}), 400, "no option decks"),
    ("/api/sweep", json.dumps({"deck": DECK, "params": ["B=31:33:1"], "best": "Power@3"}), 400, "--best takes"),
    ("/api/sweep", json.dumps({"deck": DECK, "params": ["--decks=/tmp"]}), 400, ""),
    # An option's value is never taken for another option.
    ("/api/sweep", json.dumps({"deck": DECK, "params": ["B=31:33:1"], "best": "--decks=/tmp/zevivad-serve-test"}),
     400, "--best takes"),
    ("/api/run", json.dumps({"deck": with_card(2, "     1.025" + " " * 30 + "        1.   100000.        1.")}),
     400, "more than the page runs"),
    ("/api/file", json.dumps({"deck": DECK, "file": "../../etc/passwd"}), 400, "file takes"),
    ("/api/run", json.dumps({"deck": DECK, "encoding": "ebcdic"}), 400, "encoding takes"),
])
def test_limits_and_mistakes_have_their_status_and_message(server, path, body, status, message):
    got, _, content = server.post(path, None, raw=body.encode())
    assert got == status, content
    assert message in json.loads(content)["error"]


@pytest.mark.parametrize("deck, message, explained", [
    (with_card(7, " 0" + DECK.split("\r\n")[6][2:]), "GRESKA NA KARTICI K7 : IJ < 1", "less than 1"),
    (with_card(7, "14" + DECK.split("\r\n")[6][2:]), "GRESKA NA KARTICI K7 : IJ > 13", "more than 13"),
    (with_card(2, "     1.025" + " " * 30 + "       14.       22.        0."), "GRESKA NA KARTICI K2 : DV <= 0",
     "never ends"),
    (DECK.replace("0.850", "0.100", 1), "GRESKA U OPISU KT-KQ-JO DIJAGRAMA", "cannot be fitted"),
])
def test_the_bad_deck_ends_are_zevivads_messages_explained(server, deck, message, explained):
    with tempfile.TemporaryDirectory() as directory:
        with open(os.path.join(directory, "deck.dat"), "w", newline="") as f:
            f.write(deck)
        ran = program("zevivad", cwd=directory, stdin=b"deck.dat\n")
    answer = json.loads(server.post("/api/run", {"deck": deck})[2])
    assert answer["failure"] is None and answer["speeds"] == []
    assert answer["end"]["message"].strip() == message
    assert message in ran.stdout.decode("latin-1")
    assert explained in answer["end"]["explanation"]


def test_a_body_over_64_kb_is_413_and_one_in_chunks_411(server):
    status, _, _ = server.post("/api/run", None, raw=json.dumps({"deck": DECK + " " * 70000}).encode())
    assert status == 413
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    connection.putrequest("POST", "/api/run", skip_host=True)
    connection.putheader("Host", f"127.0.0.1:{server.port}")
    connection.putheader("Content-Type", "application/json")
    connection.putheader("Transfer-Encoding", "chunked")
    connection.endheaders()
    chunk = json.dumps({"deck": DECK + " " * 200000}).encode()
    try:
        connection.send(b"%x\r\n%s\r\n0\r\n\r\n" % (len(chunk), chunk))
    except OSError:
        pass  # the server may answer and close before the chunks are all sent
    assert connection.getresponse().status == 411
    connection.close()


@pytest.mark.parametrize("path", ["/../../etc/passwd", "/assets/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd",
                                  "/assets/%2e%2e%2fmain.js", "/etc/passwd", "/assets/", "/api/nothing",
                                  "/index.html/../../../etc/passwd", "//etc/passwd", "/assets/main.js%00.png"])
def test_nothing_but_the_assets_is_served(server, path):
    status, _, body = server.request("GET", path)
    assert status == 404 and b"root:" not in body


def test_assets_and_the_initial_deck(server):
    status, headers, body = server.request("GET", "/")
    assert status == 200 and b"<title>zevivad</title>" in body
    assert "default-src 'self'" in headers["Content-Security-Policy"]
    for asset in ("/assets/main.js", "/assets/form.js", "/assets/study.js", "/assets/style.css", "/assets/uPlot.iife.min.js", "/assets/uPlot.min.css"):
        assert server.request("GET", asset)[0] == 200, asset
    status, _, body = server.request("GET", "/api/deck")
    assert json.loads(body) == {"name": "container_ship.dat", "deck": DECK, "encoding": "utf-8"}
    fields = json.loads(server.request("GET", "/api/catalogue")[2])["fields"]
    assert len(fields) == 83 and fields[3]["name"] == "rho" and fields[3]["default"] == 1.024999976158142


@pytest.mark.parametrize("ship", ["container_ship.dat", "twin_screw.dat", "single_point.dat"])
def test_one_field_shape_in_the_catalogue_the_check_and_the_api(server, ship):
    # /api/catalogue's rows are the check's field rows without what the
    # deck holds, in zevivad-check --json and in /api/check alike.
    catalogue = {row["name"]: row for row in json.loads(server.request("GET", "/api/catalogue")[2])["fields"]}
    checked = json.loads(program("zevivad-check", "--json", ship).stdout)["fields"]
    deck = open(os.path.join(DECKS, ship), encoding="ascii", newline="").read()
    assert json.loads(server.post("/api/check", {"deck": deck, "name": ship})[2])["fields"] == checked
    for row in checked:
        assert {k: row[k] for k in catalogue[row["name"]]} == catalogue[row["name"]]
        assert set(row) - set(catalogue[row["name"]]) == {"columns", "text", "read", "used", "origin"}


@pytest.mark.parametrize("headers", [
    {"Host": "attacker.example:{port}"},          # a name of another site resolving to the loopback
    {"Host": "127.0.0.1:1"},                       # another port
    {"Host": ""},
    {"Origin": "http://attacker.example"},        # another site's script
    {"Origin": "null"},
    {"Origin": "https://127.0.0.1:{port}"},       # the page's own host, but not the page: it is served over http
])
def test_requests_addressed_elsewhere_are_refused(server, headers):
    sent = {k: v.format(port=server.port) for k, v in headers.items()}
    status, answered, _ = server.post("/api/run", {"deck": DECK}, headers=sent)
    assert status == 403
    assert "Access-Control-Allow-Origin" not in answered
    status, _, _ = server.request("GET", "/", headers=sent)
    assert status == 403


def test_our_own_names_are_served(server):
    for host in (f"localhost:{server.port}", f"127.0.0.1:{server.port}"):
        assert server.request("GET", "/api/deck", headers={"Host": host, "Origin": f"http://{host}"})[0] == 200


def test_a_latin2_deck_keeps_its_bytes():
    # A Latin-2 letter, and two Latin-2 letters whose bytes also make a UTF-8
    # sequence (0xC3 0xA9): each comes back as its own byte.
    latin2 = DECK.replace("KONTEJNERSKI BROD 205 M    ", "KONTEJNERSKI BROD 205 M \u010c\u0102\u0160", 1)
    raw = latin2.encode("iso-8859-2")
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "brod.dat")
        open(path, "wb").write(raw)
        with Server(path) as s:
            deck = json.loads(s.request("GET", "/api/deck")[2])
            assert deck["encoding"] == "iso-8859-2" and deck["deck"] == latin2
            status, _, body = s.post("/api/file", {"deck": deck["deck"], "encoding": "iso-8859-2", "file": "json",
                                                   "name": "brod.dat"})
            assert status == 200 and body == program("zevivad-export", "--json", "brod.dat", cwd=directory).stdout
            # Edited and varied, the deck comes back as the same characters,
            # each byte the one it was.
            for path, body in (("/api/edit", {"set": {"B": "33.5"}}), ("/api/edit", {"set": {"B": "33.5"}, "typed": True}),
                               ("/api/variant", {"params": ["B=33.5"], "variant": 1})):
                status, _, answer = s.post(path, dict(body, deck=deck["deck"], encoding="iso-8859-2", name="brod.dat"))
                assert status == 200, answer
                edited = json.loads(answer)["deck"].encode("iso-8859-2")
                assert edited == raw.replace(b"       32.", b"      33.5", 1), path


def test_a_faulting_deck_beside_good_ones_in_parallel(server):
    reference = server.post("/api/run", {"deck": DECK})[2]
    # All connecting at once: more than the listening queue the library
    # was built with. Every one of the 64 is answered, each with its own.
    results = in_threads(64, lambda k: server.post("/api/run", {"deck": FAULTING if k % 2 else DECK}))
    assert len(results) == 64
    for k, (status, _, body) in enumerate(results):
        assert status == 200
        if k % 2:
            failure = json.loads(body)["failure"]
            assert failure["code"].startswith("M") and failure["speedsDone"] == 1
            assert len(json.loads(body)["speeds"]) == 1
            assert json.loads(body)["findings"] is not None
        else:
            assert body == reference


def test_the_failure_is_zevivads():
    with tempfile.TemporaryDirectory() as directory:
        with open(os.path.join(directory, "deck.dat"), "w", newline="") as f:
            f.write(FAULTING)
        ran = program("zevivad", cwd=directory, stdin=b"deck.dat\n")
        with Server() as s:
            failure = json.loads(s.post("/api/run", {"deck": FAULTING})[2])["failure"]
        assert failure["report"] == ran.stderr.decode("latin-1")
        assert failure["exitStatus"] == ran.returncode
        # What the check knows of it, as its runFailure says it.
        checked = json.loads(program("zevivad-check", "--json", "deck.dat", cwd=directory).stdout)["runFailure"]
        assert {k: failure[k] for k in checked} == checked
        assert (failure["stage"], failure["speed"]) == ("speed", 1e150)
        # One shape of a failure: the trace's holds the same, with its stage.
        traced = json.loads(program("zevivad-trace", "--json", "deck.dat", cwd=directory).stdout)["failure"]
        assert list(failure)[:3] == list(traced)[:3] == ["code", "report", "exitStatus"]
        assert [failure[k] for k in list(failure)[:3]] == [traced[k] for k in list(traced)[:3]]


def test_a_killed_worker_is_replaced(server):
    server.post("/api/run", {"deck": DECK})
    for pid in server.workers():
        os.kill(pid, signal.SIGKILL)
    status, _, body = server.post("/api/run", {"deck": DECK})
    assert status == 200 and json.loads(body)["failure"] is None


@pytest.mark.skipif(os.environ.get("ZEVIVAD_SANITIZE") == "ON",
                    reason="AddressSanitizer holds freed memory back in its quarantine")
def test_a_thousand_requests_leave_memory_flat():
    # The server keeps one allocator arena for all its threads, so what a
    # leak would add is not hidden by which thread took a request. Warmed
    # first.
    with Server() as server:
        for k in range(1000):
            server.post("/api/run", {"deck": FAULTING if k % 10 == 0 else DECK})
        # Two windows of a thousand: a leak of half a kilobyte a request shows
        # in both, a step the allocator takes once (a busy machine's timing)
        # in one at most.
        sizes = [server.rss_kb()]
        for window in range(2):
            for k in range(1000):
                status, _, _ = server.post("/api/run", {"deck": FAULTING if k % 10 == 0 else DECK})
                assert status == 200
            sizes.append(server.rss_kb())
        assert min(sizes[1] - sizes[0], sizes[2] - sizes[1]) < 512, sizes
        assert len(server.workers()) <= max(2, os.cpu_count())


def test_a_server_on_every_address_answers_only_its_own_names():
    # Bound to 0.0.0.0 it answers requests addressed to the machine's own
    # addresses, never to any other numeric address or a made-up one; the
    # connection itself goes to the loopback.
    with Server("--bind", "0.0.0.0") as s:
        for host, status in [("127.0.0.1", 200), ("localhost", 200), ("203.0.113.7", 403), ("[evil]", 403),
                             ("[2001:db8::1]", 403), ("attacker.example", 403)]:
            port = f":{s.port}"
            got = s.request("GET", "/api/deck", headers={"Host": host + port})[0]
            assert got == status, host
            got = s.request("GET", "/api/deck", headers={"Origin": "http://" + host + port})[0]
            assert got == status, "Origin " + host
            got = s.request("GET", "/api/deck", headers={"Origin": "https://" + host + port})[0]
            assert got == 403, "Origin https://" + host  # the page is served over http alone


def test_a_wider_bind_warns():
    s = Server("--bind", "0.0.0.0")
    assert s.host == "127.0.0.1"
    s.stop()
    assert "the page has no login" in s.said


@pytest.mark.parametrize("sign", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP])
def test_a_stop_the_moment_the_address_is_printed_ends_with_status_0(sign):
    # Signalled as soon as the line is read, before any request: each stop
    # is taken, never the signal's default end or a server left waiting.
    for _ in range(50):
        Server().stop(sign)


@pytest.mark.parametrize("arguments, message", [
    (["--port", "70000"], "--port takes 0 to 65535"),
    (["--port", "65536"], "--port takes 0 to 65535"),
    (["--port", "-1"], "--port takes 0 to 65535"),
    (["--port", "80x"], "--port takes 0 to 65535"),
    (["--colour"], "unknown option --colour"),
    (["a.dat", "b.dat"], "at most one deck"),
    (["/nonexistent/deck.dat"], "cannot read the deck"),
])
def test_bad_arguments_are_one_line_and_status_2(arguments, message):
    done = program("zevivad-serve", *arguments)
    assert done.returncode == 2 and message in done.stderr.decode() and done.stderr.decode().count("\n") == 1


@pytest.mark.parametrize("body, says", [
    ({"params": ["B=31:33:1"], "jobs": 100000}, "jobs takes 1 to "),
    ({"params": ["B=31:33:1"], "maxSpeeds": 1000000000}, "maxSpeeds takes 1 to 10000"),
    ({"params": ["B=31:33:1"], "max-speeds": 100}, "the sweep has no option max-speeds"),
    ({"params": ["B=30:39.9999:0.0001"], "deck": with_card(2, "     1.025" + " " * 30 + "       14.       22.      0.25")},
     "rows (variants times speeds)"),
    ({"params": ["B=31:33:1"], "deck": with_card(2, "     1.025" + " " * 30 + "       14.       22.   0.00001")},
     "more than 10000 speeds"),
])
def test_a_study_past_its_bounds_is_refused_before_it_runs(server, body, says):
    status, _, answer = server.post("/api/sweep", dict({"deck": DECK}, **body))
    assert status == 400 and says in json.loads(answer)["error"], answer
    assert not [pid for pid in server.workers() if "zevivad-sweep" in open(f"/proc/{pid}/cmdline").read()]


def test_a_study_at_its_bound_of_variants_runs():
    # 100000 variants of one speed each: taken (100001 are refused above).
    body = {"deck": with_card(2, "     1.025" + " " * 30 + "       20.       20.        1."),
            "params": ["LCB=1:100000:1"]}
    with Server() as s:
        connection = http.client.HTTPConnection("127.0.0.1", s.port, timeout=60)
        connection.request("POST", "/api/sweep", json.dumps(body), {"Content-Type": "application/json"})
        response = connection.getresponse()
        assert response.status == 200
        assert response.read(8).startswith(b"variant,")
        connection.close()


def test_sigterm_ends_the_server_and_its_study_at_once():
    with Server() as s:
        stopped_during_a_study(s)


def stopped_during_a_study(s):
    body = json.dumps({"deck": DECK, "params": ["B=30:39.9:0.001", "P=4.8,5.1"]}).encode()
    connection = http.client.HTTPConnection(s.host, s.port, timeout=30)
    connection.request("POST", "/api/sweep", body, {"Content-Type": "application/json"})
    response = connection.getresponse()
    response.read(4096)  # the study is running
    sweeps = [pid for pid in s.workers() if "zevivad-sweep" in open(f"/proc/{pid}/cmdline").read()]
    assert sweeps
    started = time.monotonic()
    s.stop()
    # Ended at once rather than when the study would have: wide of the
    # mark, so that a loaded machine does not fail it.
    assert time.monotonic() - started < 5
    for pid in sweeps:
        for _ in range(100):
            if not os.path.exists(f"/proc/{pid}") or open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[0] == "Z":
                break
            time.sleep(0.02)
        else:
            pytest.fail(f"the sweep {pid} outlived the server")
    connection.close()


def test_a_port_in_use_ends_the_second_server():
    with Server() as first:
        second = subprocess.run([os.path.join(BIN, "zevivad-serve"), "--port", str(first.port)],
                                capture_output=True, text=True, timeout=10)
        assert second.returncode == 1 and second.stdout == ""
        assert second.stderr.count("\n") == 1 and "cannot listen on 127.0.0.1 port" in second.stderr
        assert "Address already in use" in second.stderr
        assert first.request("GET", "/api/deck")[0] == 200


def test_a_device_given_as_the_deck_is_refused_at_once():
    ran = subprocess.run([os.path.join(BIN, "zevivad-serve"), "/dev/zero"], capture_output=True, text=True, timeout=10)
    assert ran.returncode == 2 and ran.stderr.count("\n") == 1 and "over 64 KB" in ran.stderr


@pytest.mark.skipif(os.environ.get("ZEVIVAD_SANITIZE") == "ON",
                    reason="AddressSanitizer's allocator holds freed memory back in its quarantine")
def test_memory_after_large_answers_goes_back():
    # Answers of about 6 MB (9981 speeds), 8 at once: afterwards the server
    # holds within twice what it held idle.
    with Server() as s:
        deck = with_card(2, "     1.025" + " " * 30 + "       10.      59.9     0.005")
        s.post("/api/run", {"deck": DECK})
        idle = s.rss_kb()

        def client(_):
            return [s.post("/api/run", {"deck": deck}) for _ in range(4)]

        answers = [answer for four in in_threads(8, client) for answer in four]
        assert len(answers) == 32
        for status, _, body in answers:
            assert status == 200 and len(body) > 5000000 and json.loads(body)["failure"] is None
        assert s.rss_kb() < 2 * idle, (idle, s.rss_kb())


@pytest.mark.parametrize("head, status, says", [
    ("Host: 127.0.0.1:{port}\r\nHost: 127.0.0.1:{port}\r\nContent-Length: 2\r\n", 400, "one Host"),
    ("Host: 127.0.0.1:{port}\r\nOrigin: http://127.0.0.1:{port}\r\nOrigin: http://evil.example\r\n"
     "Content-Length: 2\r\n", 400, "one Origin"),
    ("Host: 127.0.0.1:{port}\r\nContent-Length: 2\r\nContent-Length: 2\r\n", 400, "one Content-Length"),
])
def test_a_head_with_a_header_twice_is_refused(server, head, status, says):
    import socket
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
        s.sendall(("POST /api/check HTTP/1.1\r\n" + head.format(port=server.port) +
                   "Content-Type: application/json\r\nConnection: close\r\n\r\n{}").encode())
        answer = b""
        while chunk := s.recv(65536):
            answer += chunk
    assert answer.startswith(f"HTTP/1.1 {status}".encode()) and says.encode() in answer, answer[:300]


def test_the_highest_port_is_taken():
    # 65535 is a port; 65536 is not (above). Another program may hold it: that is status 1, never 2.
    s = subprocess.Popen([os.path.join(BIN, "zevivad-serve"), "--port", "65535"], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
    try:
        line = s.stdout.readline()
        if line:
            assert line.endswith(":65535/\n"), line
            s.send_signal(signal.SIGTERM)
        assert s.wait(timeout=10) == (0 if line else 1), s.stderr.read()
    finally:
        if s.poll() is None:
            s.kill()
            s.wait()
        s.stdout.close()
        s.stderr.close()


def answer_on_a_socket(port, sent, timeout=30):
    """What the server answers on a connection of its own to the bytes sent, until it closes it."""
    import socket
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as c:
        c.sendall(sent)
        answer = b""
        try:
            while chunk := c.recv(65536):
                answer += chunk
        except ConnectionResetError:
            pass
    return answer


def test_a_body_over_its_limit_is_413_before_it_is_sent(server):
    # The head alone says 100 KB: the answer comes at once, not after the
    # body's time is up (408).
    head = (f"POST /api/run HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\nContent-Type: application/json\r\n"
            "Content-Length: 100000\r\n\r\n")
    answer = answer_on_a_socket(server.port, head.encode(), timeout=8)
    assert answer.startswith(b"HTTP/1.1 413") and b"64 KB" in answer, answer[:200]


def test_a_request_not_whole_within_its_time_is_408(server):
    # A head cut short, and a whole head whose body stops half way.
    host = f"Host: 127.0.0.1:{server.port}\r\n"
    cut = [b"POST /api/run HTTP/1.1\r\n" + host.encode(),
           (f"POST /api/run HTTP/1.1\r\n{host}Content-Type: application/json\r\nContent-Length: 100\r\n\r\n"
            '{"deck": "').encode()]
    for answer in in_threads(2, lambda k: answer_on_a_socket(server.port, cut[k])):
        assert answer.startswith(b"HTTP/1.1 408"), answer[:200]


def test_a_form_encoded_body_is_told_to_be_json(server):
    status, _, body = server.post("/api/run", None, raw=b"deck=" + b"x" * 9000,
                                  headers={"Content-Type": "application/x-www-form-urlencoded"})
    assert status == 413 and "takes JSON" in json.loads(body)["error"]


def test_slow_flooding_and_idle_clients_do_not_hold_the_server():
    import socket
    with Server() as s:
        # A head that never ends, sent fast: refused past 16 KB, the
        # server's memory as it was.
        before = s.rss_kb()
        with socket.create_connection(("127.0.0.1", s.port), timeout=10) as flood:
            flood.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            answer = b""
            try:
                for _ in range(1000):
                    flood.sendall(b"X-Filler: " + b"x" * 8000 + b"\r\n")
            except OSError:
                pass
            try:
                answer = flood.recv(4096)
            except OSError:
                pass
        assert answer.startswith(b"HTTP/1.1 431"), answer[:100]
        if os.environ.get("ZEVIVAD_SANITIZE") != "ON":  # its allocator keeps what is freed
            assert s.rss_kb() < before + 4096
        # Sixty clients that send a byte now and then, and sixty that send
        # nothing: another client is answered at once all the same.
        idle = [socket.create_connection(("127.0.0.1", s.port), timeout=10) for _ in range(60)]
        for k, c in enumerate(idle[:30]):
            c.sendall(b"GET / HTTP/1.1\r\nHo")
        started = time.monotonic()
        status, _, _ = s.post("/api/run", {"deck": DECK})
        # Before the slow clients' own 10 s are up: they hold no thread.
        assert status == 200 and time.monotonic() - started < 8
        # The 65th connection of one address is refused.
        more = [socket.create_connection(("127.0.0.1", s.port), timeout=10) for _ in range(5)]
        assert more[-1].recv(100).startswith(b"HTTP/1.1 503")
        # A stop ends the server within a second, the slow clients with it.
        started = time.monotonic()
        s.stop()
        assert time.monotonic() - started < 5  # not held by the slow clients
        for c in idle + more:
            c.close()
