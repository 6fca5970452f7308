// The page of zevivad-serve in a real headless Chromium, driven by
// playwright-core: the form shows the shipped deck; a field changed gives
// what zevivad computes for the downloaded deck; a density typed without
// its point shows its finding at the field; a faulting deck shows
// zevivad's code; the downloaded report is zevivad's byte for byte; the
// study's best variant is zevivad-sweep --best's. It takes the page's
// screenshots and measures a keystroke to the redrawn power chart.
//
//   node browser_test.mjs BUILD_DIR NODE_MODULES SCREENSHOT_DIR
import { spawn, spawnSync, execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import assert from "node:assert/strict";

const [build, nodeModules, shots] = process.argv.slice(2).map((p) => p && path.resolve(p));
const require = createRequire(path.join(nodeModules, "..", "browser_test.js"));
const { chromium } = require("playwright-core");
const example = path.join(path.dirname(new URL(import.meta.url).pathname), "..", "..", "examples", "container_ship.dat");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "zevivad-browser-"));

// The browser: a setting, else chromium on the PATH.
function browserPath() {
  if (process.env.ZEVIVAD_CHROMIUM) return process.env.ZEVIVAD_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn(path.join(build, "zevivad-serve"), ["--port", "0", example], { stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    server.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/serving (http:\S+)/);
      if (m) resolve({ server, address: m[1] });
    });
    server.on("exit", (code) => reject(new Error("zevivad-serve ended with " + code)));
  });
}

// SIGTERM, then the server's end: status 0 within 10 s, as its man page
// says; killed after that, so that the test leaves no server behind.
function stopServer(server) {
  return new Promise((resolve) => {
    if (server.exitCode !== null || server.signalCode !== null) {
      resolve({ code: server.exitCode, signal: server.signalCode });
      return;
    }
    const late = setTimeout(() => server.kill("SIGKILL"), 10000);
    server.once("exit", (code, signal) => {
      clearTimeout(late);
      resolve({ code, signal });
    });
    server.kill("SIGTERM");
  });
}

// zevivad run on a deck in a directory of its own: its files and status.
function zevivad(deckBytes, name = "deck.dat") {
  const dir = fs.mkdtempSync(path.join(work, "run-"));
  fs.writeFileSync(path.join(dir, name), deckBytes);
  const ran = spawnSync(path.join(build, "zevivad"), [], { cwd: dir, input: name + "\n" });
  const read = (name) => (fs.existsSync(path.join(dir, name)) ? fs.readFileSync(path.join(dir, name)) : null);
  return { status: ran.status, stderr: ran.stderr.toString("latin1"), prt: read("ZEVIVAD.PRT"), tmp: read("ZEVIVAD.TMP") };
}

async function downloaded(page, button) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click(`[data-download="${button}"]`)]);
  const file = path.join(work, "download-" + Date.now() + "-" + download.suggestedFilename());
  await download.saveAs(file);
  return fs.readFileSync(file);
}

// Waits for the run after the one counted now.
async function nextRun(page, before) {
  await page.waitForFunction((n) => Number(document.body.dataset.runs || 0) > n, before);
}
const runs = (page) => page.evaluate(() => Number(document.body.dataset.runs || 0));

async function typeInto(page, symbol, text) {
  const before = await runs(page);
  await page.fill(`#deck-form .field[data-symbol="${symbol}"] input`, text);
  await nextRun(page, before);
}

const executable = browserPath();
if (!executable) {
  console.log("no chromium on the PATH (nor ZEVIVAD_CHROMIUM): skipped");
  process.exit(77);
}
const { server, address } = await startServer();
let browser;
try {
  browser = await chromium.launch({
    executablePath: executable,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
} catch (e) {
  await stopServer(server);
  throw e;
}
let failed = false;
const check = async (name, body) => {
  try {
    await body();
    console.log("ok   " + name);
  } catch (e) {
    failed = true;
    console.log("FAIL " + name + "\n" + (e.stack || e));
  }
};

try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
  const page = await context.newPage();
  const external = [];
  page.on("request", (r) => { if (!r.url().startsWith(address)) external.push(r.url()); });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(address);
  await page.waitForFunction(() => document.body.dataset.ready === "true");

  await check("the form shows the shipped deck", async () => {
    assert.equal(await page.inputValue('#deck-form .field[data-symbol="B"] input'), "32.");
    assert.equal(await page.inputValue('#deck-form .field[data-symbol="LPP"] input'), "200.");
    assert.match(await page.textContent("#deck-name"), /container_ship\.dat · KONTEJNERSKI BROD 205 M/);
    assert.equal(await page.locator("#table-propulsion tbody tr").count(), 9);
    // Every input has its label.
    const unlabelled = await page.evaluate(() => [...document.querySelectorAll("input, select, textarea")]
      .filter((e) => e.type !== "file" && !(e.labels && e.labels.length)).map((e) => e.id));
    assert.deepEqual(unlabelled, []);
  });
  if (shots) {
    await page.screenshot({ path: path.join(shots, "zevivad-serve.png"), fullPage: false });
  }

  await check("the engine and the screw start from the deck, and a changed deck says so", async () => {
    // The engine sized on the deck leaves the light-running target on
    // trial at CSR (to the rounding of MCR and rpm); D is K6's.
    assert.equal(await page.inputValue("#propeller-diameter"), "6");
    assert.notEqual(await page.inputValue("#engine-mcr"), "25000");
    await page.click("#engine-form button[type=submit]");
    await page.waitForFunction(() => document.getElementById("engine-outcome").dataset.serviceSpeed);
    const margin = Number((await page.textContent("#engine-outcome")).match(/Light-running margin ([0-9.]+) %/)[1]);
    assert.ok(Math.abs(margin - 5) < 0.2, String(margin));
    assert.equal(await page.isVisible("#deck-changed"), false);
  });

  await check("B changed: PDk at 20 kn is zevivad's for the downloaded deck", async () => {
    const before = await page.getAttribute("#table-propulsion tbody tr:nth-child(7) td:last-child", "title");
    await typeInto(page, "B", "33.5");
    const title = await page.getAttribute("#table-propulsion tbody tr:nth-child(7) td:last-child", "title");
    assert.notEqual(title, before);
    const deck = await downloaded(page, "deck");
    assert.match(deck.toString("latin1").split("\r\n")[2], /^ {6}200\. {6}205\. {6}33\.5/);
    assert.equal(await page.isVisible("#deck-changed"), true);
    const file = path.join(work, "b.dat");
    fs.writeFileSync(file, deck);
    const exported = JSON.parse(execFileSync(path.join(build, "zevivad-export"), ["--json", file]).toString());
    const at20 = exported.speeds.find((s) => s.V === 20);
    assert.equal(title, "PDk = " + String(at20.PDk));
  });

  await check("the downloaded ZEVIVAD.PRT and ZEVIVAD.TMP are zevivad's", async () => {
    const deck = await downloaded(page, "deck");
    const ran = zevivad(deck, "container_ship.dat");
    assert.equal(ran.status, 0);
    assert.ok((await downloaded(page, "ZEVIVAD.PRT")).equals(ran.prt));
    assert.ok((await downloaded(page, "ZEVIVAD.TMP")).equals(ran.tmp));
  });

  await check("33 typed into B is 33 m, and the coefficients show what the edit changed", async () => {
    // A value, not the card's implied decimals (0.0033 m).
    await typeInto(page, "B", "33");
    assert.equal((await page.evaluate(() => window.pageState.deck)).split("\r\n")[2].slice(20, 30), "       33.");
    await page.waitForFunction(() => document.querySelector('#table-hull tr[data-quantity="CB"] td:nth-child(3)'));
    const cb = await page.locator('#table-hull tr[data-quantity="CB"] td').allTextContents();
    // CB = VOL / (LWL B T) = 42640 / (205 x 33 x 10), before 42640 / (205 x 33.5 x 10).
    assert.equal(cb[0], String(Number((42640 / (205 * 33 * 10)).toPrecision(5))));
    assert.equal(cb[1], String(Number((42640 / (205 * 33.5 * 10)).toPrecision(5))));
    assert.match(cb[2], /^\+0\.00/);
    assert.match(await page.textContent('#deck-form .field[data-symbol="B"] .used'), /^used 33 m$/);
    if (shots) await page.locator("#hull-pane").screenshot({ path: path.join(shots, "zevivad-serve-hull.png") });
  });

  await check("a density with a comma typo shows its finding at the field", async () => {
    await page.focus('#deck-form .field[data-symbol="rho"] input');
    await page.keyboard.press("Control+A");
    await page.keyboard.type("1,025", { delay: 5 });
    await page.waitForFunction(() => document.querySelector('#deck-form .field[data-symbol="rho"] .field-finding')
      .textContent.includes("implied-decimals"));
    const row = page.locator('#deck-form .field[data-symbol="rho"]');
    assert.match(await row.getAttribute("class"), /warning/);
    assert.equal(await row.locator("input").getAttribute("aria-invalid"), "true");
    assert.ok(await page.locator("#deck-text mark.warning").count() >= 1);
    // Warnings before the notes, which are folded when there are many.
    const levels = await page.locator("#findings > ul > li").evaluateAll((items) => items.map((i) => i.className));
    assert.equal(levels[0], "warning");
    assert.ok(!levels.includes("note"));
    assert.equal(await page.locator("#findings details.notes li").count() > 3, true);
    // The comma moved the card's later fields: the deck opened again.
    const before = await runs(page);
    await page.setInputFiles("#open-deck", example);
    await nextRun(page, before);
  });

  await check("numbers as a designer reads them: a column to one count of decimals, no long expansions", async () => {
    const columns = await page.evaluate(() => {
      const table = document.getElementById("table-propulsion");
      const heads = [...table.tHead.rows[0].cells].map((c) => c.textContent);
      return heads.map((h, k) => [h, [...table.tBodies[0].rows].map((r) => r.cells[k].textContent)]);
    });
    for (const [head, cells] of columns) {
      const decimals = new Set(cells.map((c) => (c.split(".")[1] || "").length));
      assert.equal(decimals.size, 1, head + ": " + cells.join(" "));
      if (/kW/.test(head)) assert.deepEqual([...decimals], [0], head);
    }
    // Nothing of ten figures or more anywhere the page shows a number.
    // (The deck text and its column ruler are the card's characters.)
    const long = await page.evaluate(() => {
      const results = document.getElementById("results-pane").cloneNode(true);
      for (const e of results.querySelectorAll("#deck-text, #text-editor")) e.remove();
      document.body.appendChild(results);
      const text = results.innerText + document.getElementById("form-pane").innerText;
      results.remove();
      return text.match(/\d[\d.]{9,}\d/g);
    });
    assert.equal(long, null, String(long));
    assert.match(await page.textContent('#deck-form .field[data-symbol="ks"] .hint'), /blank or 0: 0\.15 mm/);
    // The propulsion table scrolls within its pane, never cut.
    const fits = await page.evaluate(() => {
      const wrap = document.getElementById("table-propulsion").parentElement;
      return getComputedStyle(wrap).overflowX === "auto" && wrap.getBoundingClientRect().right <= window.innerWidth;
    });
    assert.ok(fits);
  });

  await check("a diagram point typed into changes only its columns of K8", async () => {
    const before = (await page.evaluate(() => window.pageState.deck)).split("\r\n");
    assert.equal(await page.inputValue('#deck-form .field[data-symbol="KTm(3)"] input'), "0.242");
    assert.equal(await page.inputValue('#deck-form .field[data-symbol="Jo(10)"] input'), "");
    await typeInto(page, "KTm(3)", "0.250");
    const after = (await page.evaluate(() => window.pageState.deck)).split("\r\n");
    assert.equal(after[7], before[7].slice(0, 14) + " 0.250" + before[7].slice(20));
    assert.deepEqual(after.filter((l, i) => i !== 7), before.filter((l, i) => i !== 7));
    const fits = await page.evaluate(() => window.pageState.result.fits.points[2].KTm);
    assert.equal(fits, 0.25);
    await typeInto(page, "KTm(3)", "0.242");
  });

  await check("keystroke to the redrawn power chart (measured)", async () => {
    const times = [];
    for (const value of ["33.6", "33.7", "33.8", "33.9", "34.", "33.5", "33.4", "33.3", "33.2", "33.1"]) {
      await typeInto(page, "B", value);
      times.push(Number(await page.evaluate(() => document.body.dataset.lastRedrawMs)));
    }
    times.sort((a, b) => a - b);
    console.log(`     keystroke to redrawn power chart: median ${times[5].toFixed(1)} ms, ` +
      `max ${times[9].toFixed(1)} ms over 10 edits`);
  });

  await check("a faulting deck shows zevivad's code and the speeds that ran", async () => {
    const lines = fs.readFileSync(example, "latin1").split("\r\n");
    lines[1] = "     1.025" + " ".repeat(30) + "       10.   1.E+151   1.E+150";
    const bytes = Buffer.from(lines.join("\r\n"), "latin1");
    const ran = zevivad(bytes);
    assert.notEqual(ran.status, 0);
    const code = ran.stderr.split("run-time error ")[1].slice(0, 5);
    const file = path.join(work, "faulting.dat");
    fs.writeFileSync(file, bytes);
    const before = await runs(page);
    await page.setInputFiles("#open-deck", file);
    await nextRun(page, before);
    const outcome = await page.textContent("#outcome");
    assert.match(outcome, new RegExp("failure " + code));
    assert.match(outcome, /after 1 speed/);
    if (shots) await page.screenshot({ path: path.join(shots, "zevivad-serve-failure.png") });
    // The header keeps the ship's title.
    assert.match(await page.textContent("#deck-name"), /KONTEJNERSKI BROD 205 M/);
    assert.equal(await page.locator("#table-propulsion tbody tr").count(), ran.tmp.toString().trim().split(/\s+/).length / 27);
  });

  await check("a bad-deck end shows its Croatian message and an English explanation", async () => {
    const lines = fs.readFileSync(example, "latin1").split("\r\n");
    lines[1] = "     1.025" + " ".repeat(30) + "       14.       22.       -1.";
    const file = path.join(work, "never.dat");
    fs.writeFileSync(file, Buffer.from(lines.join("\r\n"), "latin1"));
    const before = await runs(page);
    await page.setInputFiles("#open-deck", file);
    await nextRun(page, before);
    const outcome = await page.textContent("#outcome");
    assert.match(outcome, /GRESKA NA KARTICI K2 : DV <= 0/);
    assert.match(outcome, /speed range never ends/);
  });

  await check("a breadth of -5 empties the charts and is highlighted at B", async () => {
    const before = await runs(page);
    await page.setInputFiles("#open-deck", example);
    await nextRun(page, before);
    await typeInto(page, "B", "-5");
    assert.match(await page.textContent("#outcome"), /M6201/);
    assert.equal(await page.locator("#chart-power .chart-empty").count(), 1);
    assert.equal(await page.locator("#chart-power canvas").count(), 0);
    const marked = await page.locator("#deck-form .field.warning").evaluateAll((rows) => rows.map((r) => r.dataset.symbol));
    assert.ok(marked.includes("B"), marked.join(" "));
    for (const other of ["LWL", "VOL", "AM", "AW"]) assert.ok(!marked.includes(other), marked.join(" "));
    assert.match(await page.textContent("#deck-name"), /KONTEJNERSKI BROD 205 M/);
    if (shots) await page.screenshot({ path: path.join(shots, "zevivad-serve-b-negative.png") });
    await typeInto(page, "B", "32");
  });

  await check("the engine panel's service speed is zevivad-match's", async () => {
    // A copy of the shipped deck: the study after this opens the deck itself.
    const file = path.join(work, "engine.dat");
    fs.copyFileSync(example, file);
    const before = await runs(page);
    await page.setInputFiles("#open-deck", file);
    await nextRun(page, before);
    await page.fill("#engine-mcr", "25000");
    await page.fill("#engine-rpm", "145");
    await page.click("#engine-form button[type=submit]");
    await page.waitForFunction(() => document.getElementById("engine-outcome").dataset.serviceSpeed);
    const given = JSON.parse(execFileSync(path.join(build, "zevivad-match"),
      ["--mcr", "25000", "--rpm", "145", "--json", file]).toString());
    assert.equal(await page.getAttribute("#engine-outcome", "data-service-speed"), String(given.service.V));
    assert.equal(await page.locator("#table-engine tbody tr").count(), 3);
    // The three speeds marked on the power chart.
    assert.equal(await page.evaluate(() => document.body.dataset.powerMarks), "3");
    if (shots) await page.locator("#engine-pane").screenshot({ path: path.join(shots, "zevivad-serve-engine.png") });
    if (shots) await page.locator("#chart-power").screenshot({ path: path.join(shots, "zevivad-serve-power-marks.png") });
    assert.equal(await page.locator("#chart-speed-power canvas").count(), 1);
    assert.equal(await page.locator("#chart-load canvas").count(), 1);
  });

  await check("the efficiency panel's indices are zevivad-efficiency's, at 1280 and 390 px", async () => {
    const file = path.join(work, "engine.dat");
    await page.selectOption("#efficiency-type", "container");
    await page.fill("#efficiency-dwt", "40000");
    await page.click("#efficiency-form button[type=submit]");
    await page.waitForFunction(() => document.querySelectorAll("#table-efficiency tbody tr").length === 2);
    const given = JSON.parse(execFileSync(path.join(build, "zevivad-efficiency"),
      ["--type", "container", "--dwt", "40000", "--mcr", "25000", "--rpm", "145", "--json", file]).toString());
    // The attained EEXI and the limit as the command gives them, every digit.
    assert.equal(await page.getAttribute("#table-efficiency tbody tr:nth-child(2) td:nth-child(5)", "title"),
                 String(given.eexi.attained));
    assert.match(await page.textContent("#efficiency-outcome"), new RegExp(given.powerLimit.mcrLimit.toFixed(1)));
    assert.equal(await page.locator("#chart-efficiency canvas").count(), 1);
    if (shots) await page.locator("#efficiency-pane").screenshot({ path: path.join(shots, "zevivad-serve-efficiency.png") });
    // On a phone's width: one column, nothing wider than the screen but
    // what scrolls in its own box.
    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForTimeout(400);  // the charts' redraw to the new width
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 390),
              String(await page.evaluate(() => document.documentElement.scrollWidth)));
    const pane = await page.locator("#efficiency-pane").boundingBox();
    assert.ok(pane.width >= 350 && pane.width <= 390, JSON.stringify(pane));
    if (shots) {
      await page.screenshot({ path: path.join(shots, "zevivad-serve-390.png") });
      for (const name of ["efficiency", "engine", "propeller", "study"])
        await page.locator("#" + name + "-pane").screenshot({ path: path.join(shots, "zevivad-serve-" + name + "-390.png") });
    }
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.waitForTimeout(400);
  });

  await check("the propeller panel's screw is zevivad-propeller's, and its deck is used", async () => {
    const file = path.join(work, "engine.dat");
    await page.selectOption("#propeller-condition", "speed-rpm");
    await page.fill("#propeller-speed", "20");
    await page.fill("#propeller-rpm", "145");
    await page.click("#propeller-form button[type=submit]");
    await page.waitForFunction(() => document.getElementById("propeller-outcome").dataset.diameter);
    const given = JSON.parse(execFileSync(path.join(build, "zevivad-propeller"),
      ["--speed", "20", "--rpm", "145", "--json", file]).toString());
    assert.equal(await page.getAttribute("#propeller-outcome", "data-diameter"), String(given.D));
    assert.match(await page.textContent("#propeller-outcome"), new RegExp("Bound: " + given.bound));
    assert.equal(await page.evaluate(() => document.body.dataset.propellerDrawn), "1");
    assert.equal(await page.locator("#chart-propeller canvas").count(), 1);
    assert.equal(await page.locator("#chart-propeller-area canvas").count(), 1);
    if (shots) await page.locator("#propeller-pane").screenshot({ path: path.join(shots, "zevivad-serve-propeller.png") });
    if (shots) await page.locator("#chart-propeller-area").screenshot({ path: path.join(shots, "zevivad-serve-propeller-area.png") });
    // On the engine panel's engine, as zevivad-propeller --mcr designs.
    await page.selectOption("#propeller-condition", "engine");
    await page.click("#propeller-form button[type=submit]");
    await page.waitForFunction((d) => document.getElementById("propeller-outcome").dataset.diameter &&
      document.getElementById("propeller-outcome").dataset.diameter !== d, String(given.D), { timeout: 60000 });
    const engine = JSON.parse(execFileSync(path.join(build, "zevivad-propeller"),
      ["--mcr", "25000", "--rpm", "145", "--json", file]).toString());
    assert.equal(await page.getAttribute("#propeller-outcome", "data-diameter"), String(engine.D));
    await page.selectOption("#propeller-condition", "speed-rpm");
    await page.click("#propeller-form button[type=submit]");
    await page.waitForFunction((d) => document.getElementById("propeller-outcome").dataset.diameter === d, String(given.D));
    const before = await runs(page);
    await page.click("#propeller-use");
    await nextRun(page, before);
    assert.equal((await page.inputValue('#deck-form .field[data-symbol="D"] input')).trim(), given.D.toFixed(4));
  });

  await check("the study's best variant is zevivad-sweep --best's", async () => {
    const before = await runs(page);
    await page.setInputFiles("#open-deck", example);
    await nextRun(page, before);
    // Every field shows the opened deck's characters, the last one typed into too.
    assert.equal(await page.inputValue('#deck-form .field[data-symbol="B"] input'), "32.");
    await page.selectOption("#study-p1", "B");
    await page.fill("#study-v1", "31:34:0.5");
    await page.selectOption("#study-qty", "PDk");
    await page.fill("#study-speed", "20");
    await page.click("#study-run");
    await page.waitForFunction(() => document.getElementById("study-outcome").dataset.bestVariant !== undefined);
    const sweep = spawnSync(path.join(build, "zevivad-sweep"), ["--best", "PDk@20", "-o", "/dev/null", example, "B=31:34:0.5"]);
    const expected = sweep.stderr.toString().match(/variant (\d+)/)[1];
    assert.equal(await page.getAttribute("#study-outcome", "data-best-variant"), expected);
    const csv = spawnSync(path.join(build, "zevivad-sweep"), ["--quiet", example, "B=31:34:0.5"]).stdout;
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#study-csv")]);
    const file = path.join(work, "study.csv");
    await download.saveAs(file);
    assert.ok(fs.readFileSync(file).equals(csv));
    if (shots) await page.locator("#study-pane").screenshot({ path: path.join(shots, "zevivad-serve-study.png") });
  });

  await check("a tanker's sample note, its study preset, and a study's reason for failing", async () => {
    const tanker = path.join(path.dirname(example), "..", "tests", "e2e", "decks", "single_point.dat");
    const before = await runs(page);
    await page.setInputFiles("#open-deck", tanker);
    await nextRun(page, before);
    const notes = await page.locator("#findings li.note").allTextContents();
    assert.ok(notes.some((n) => /sample-range .*within the data sample's ranges for tankers, bulk carriers/.test(n)),
      notes.join("\n"));
    assert.equal(await page.locator('#table-sample tr.inside th').allTextContents().then((t) => t.join()),
      "tankers, bulk carriers");
    // B = 43 m: 5 % either side; the middle of 12 to 15 kn.
    assert.equal(await page.inputValue("#study-v1"), "40.85:45.15:0.43");
    assert.equal(await page.inputValue("#study-speed"), "13.5");
    await page.fill("#study-speed", "20");
    await page.click("#study-run");
    await page.waitForFunction(() => !/running/.test(document.getElementById("study-outcome").textContent));
    assert.match(await page.textContent("#study-outcome"), /20 kn|speed of the deck's range/);
    if (shots) await page.screenshot({ path: path.join(shots, "zevivad-serve-tanker-1280.png") });
    const back = await runs(page);
    await page.setInputFiles("#open-deck", example);
    await nextRun(page, back);
    const notesBack = await page.locator("#findings li.note").allTextContents();
    assert.ok(notesBack.some((n) => /container ships, destroyers/.test(n)), notesBack.join("\n"));
    await page.fill("#study-v1", "31:34:0.5");
    await page.fill("#study-speed", "20");
  });

  await check("two parameters give a heat map with the best variant marked", async () => {
    await page.selectOption("#study-p2", "P");
    await page.fill("#study-v2", "7.3,7.6,7.9");
    await page.click("#study-run");
    await page.waitForSelector("#study-heatmap table");
    const sweep = spawnSync(path.join(build, "zevivad-sweep"), ["--best", "PDk@20", "-o", "/dev/null", example,
      "B=31:34:0.5", "P=7.3,7.6,7.9"]);
    const expected = sweep.stderr.toString().match(/variant (\d+)/)[1];
    assert.equal(await page.getAttribute("#study-outcome", "data-best-variant"), expected);
    assert.equal(await page.locator("#study-heatmap td.best").count(), 1);
    assert.equal(await page.isVisible("#study-key"), true);
    assert.match(await page.textContent("#study-heatmap caption"), /B \(m\) \(rows\) and P \(m\)/);
    // P varied on the measured diagram: the sweep's warning by the study.
    assert.match(await page.textContent("#study-warning"), /the study varies P on the measured diagram/);
    assert.equal(await page.isVisible("#study-warning"), true);
  });

  await check("at 1920 x 1080, and nothing fetched from elsewhere", async () => {
    await page.setViewportSize({ width: 1920, height: 1080 });
    await page.waitForTimeout(1000);  // the charts redrawn to their new widths
    if (shots) await page.screenshot({ path: path.join(shots, "zevivad-serve-1920.png") });
    assert.deepEqual(external, []);
    assert.deepEqual(errors, []);
  });
} finally {
  await browser.close();
  const end = await stopServer(server);
  if (end.code !== 0) {
    failed = true;
    console.log(`FAIL zevivad-serve ended with status ${end.code}, signal ${end.signal}, after SIGTERM`);
  }
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
