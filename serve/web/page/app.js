// The page of zevivad-serve: the deck as a form, the run of every change,
// its tables and charts, the check's findings at their fields, the files
// for download and a study. Nothing is computed here: every number comes
// from the server, which runs the deck exactly as zevivad does.
"use strict";

const state = {
  name: "deck.dat",
  deck: "",             // the deck's text, as the server computed it
  encoding: "utf-8",    // "iso-8859-2" for a deck of Latin-2 bytes
  catalogue: [],
  result: null,         // the last run's answer
  sequence: 0,          // of the runs asked for; an older answer is dropped
  study: null,          // the last study: its table and its best variant
};

const $ = (id) => document.getElementById(id);

// ---- the server -------------------------------------------------------------

async function post(path, body) {
  const response = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(Object.assign({ name: state.name, encoding: state.encoding }, body)),
  });
  return response;
}

async function postJson(path, body) {
  const response = await post(path, body);
  const json = await response.json();
  if (!response.ok) throw new Error(json.error || response.statusText);
  return json;
}

// ---- numbers and bytes ------------------------------------------------------

// A value as JavaScript writes a double, the shortest text that reads back
// to it: what the scratch file holds, exactly.
const exact = (x) => (x === null || x === undefined ? "" : String(x));

function shown(x, digits = 5) {
  if (x === null || x === undefined || Number.isNaN(x)) return "";
  if (x === 0) return "0";
  const a = Math.abs(x);
  if (a >= 1e5 || a < 1e-3) return x.toExponential(digits - 1);
  return Number(x.toPrecision(digits)).toString();
}

const latin2Decoder = new TextDecoder("iso-8859-2");
let latin2Encoding = null;

function deckBytes(text) {
  if (state.encoding !== "iso-8859-2") return new TextEncoder().encode(text);
  if (!latin2Encoding) {
    latin2Encoding = new Map();
    for (let b = 0; b < 256; ++b) latin2Encoding.set(latin2Decoder.decode(new Uint8Array([b])), b);
  }
  const bytes = [];
  for (const ch of text) bytes.push(latin2Encoding.has(ch) ? latin2Encoding.get(ch) : 0x3f);
  return new Uint8Array(bytes);
}

function deckFromBytes(bytes) {
  try {
    return { text: new TextDecoder("utf-8", { fatal: true }).decode(bytes), encoding: "utf-8" };
  } catch (e) {
    return { text: latin2Decoder.decode(bytes), encoding: "iso-8859-2" };
  }
}

function download(name, data, type) {
  const blob = data instanceof Blob ? data : new Blob([data], { type });
  const url = URL.createObjectURL(blob);
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function stem() {
  return state.name.replace(/\.[^.]*$/, "");
}

// ---- the form ---------------------------------------------------------------

const cardTitles = {
  K1: "titles",
  K2: "water and speeds",
  K3: "main dimensions",
  K4: "hull form",
  K5: "appendages and bow thruster",
  K6: "propeller",
};

// A default as the method's single-precision constant is written: the
// shortest decimal that is that binary32 number (1.025 for 1.0249999761...).
function float32Text(x) {
  for (let p = 1; p <= 9; ++p) {
    const text = Number(x.toPrecision(p)).toString();
    if (Math.fround(Number(text)) === Math.fround(x)) return text;
  }
  return exact(x);
}

function blankText(field) {
  switch (field.notPositive) {
    case "default": return "blank or 0: " + float32Text(field.default) + (field.edit.startsWith("F") ? " (binary32)" : "");
    case "estimated": return "blank or 0: estimated by the method";
    case "computed": return "blank or 0: computed by the method";
    default: return field.edit.startsWith("A") ? "text" : "used as read";
  }
}

function fieldId(symbol) {
  return "field-" + symbol.replace(/[^A-Za-z0-9]/g, (c) => "_" + c.charCodeAt(0));
}

// The diagram cards K7 to K9: IJ, then a table of the 13 points, Jo, KTm
// and 10 KQm of each in a row, every input labelled by its field.
function buildDiagram(form) {
  const set = document.createElement("fieldset");
  const legend = document.createElement("legend");
  legend.textContent = "K7 to K9 · open-water diagram of the model";
  set.appendChild(legend);
  form.appendChild(set);
  const table = document.createElement("table");
  table.className = "diagram";
  const caption = table.createCaption();
  caption.textContent = "The first IJ points are read; " +
    "Jo K7 F6.3 from column 3, KTm K8 and 10 KQm K9 F8.3 then F6.3.";
  const head = table.createTHead().insertRow();
  for (const title of ["point", "Jo", "KTm", "10 KQm"]) {
    const th = document.createElement("th");
    th.scope = "col";
    th.textContent = title;
    head.appendChild(th);
  }
  const body = table.createTBody();
  const bySymbol = new Map(state.catalogue.map((f) => [f.name, f]));
  for (let i = 1; i <= 13; ++i) {
    const row = body.insertRow();
    const th = document.createElement("th");
    th.scope = "row";
    th.textContent = String(i);
    row.appendChild(th);
    for (const name of ["Jo", "KTm", "KQm10"]) {
      const field = bySymbol.get(name + "(" + i + ")");
      const cell = row.insertCell();
      cell.className = "field diagram-point";
      cell.dataset.symbol = field.name;
      const id = fieldId(field.name);
      const label = document.createElement("label");
      label.htmlFor = id;
      label.className = "visually-hidden";
      label.textContent = field.name + ', ' + field.meaning + ', ' + field.card + ' ' + field.first + '–' + field.last;
      const input = document.createElement("input");
      input.id = id;
      input.className = "number";
      input.size = 6;
      input.maxLength = field.last - field.first + 1;
      input.spellcheck = false;
      input.title = field.name + ' · ' + field.card + ' ' + field.first + '–' + field.last + ' ' + field.edit;
      input.addEventListener('input', () => fieldChanged(field.name, input.value));
      const finding = document.createElement("span");
      finding.className = "field-finding";
      finding.id = id + "-finding";
      input.setAttribute("aria-describedby", finding.id);
      cell.append(label, input, finding);
    }
  }
  set.appendChild(table);
  return set;
}

function buildForm() {
  const form = $("deck-form");
  form.replaceChildren();
  const cards = {};
  for (const field of state.catalogue) {
    if (field.name === 'IJ') {
      cards.K7 = buildDiagram(form);
      cards.K7.insertBefore(fieldRow(field), cards.K7.querySelector("table"));
      continue;
    }
    if (field.point !== null || !(field.card in cardTitles)) continue;
    if (!cards[field.card]) {
      const set = document.createElement("fieldset");
      const legend = document.createElement("legend");
      legend.textContent = field.card + " · " + cardTitles[field.card];
      set.appendChild(legend);
      form.appendChild(set);
      cards[field.card] = set;
    }
    cards[field.card].appendChild(fieldRow(field));
  }
}

// One field as a row of the form: its label, input, hint, used value and
// finding.
function fieldRow(field) {
  const row = document.createElement("div");
  row.className = "field";
  row.dataset.symbol = field.name;
  const id = fieldId(field.name);
  const label = document.createElement("label");
  label.htmlFor = id;
  const symbol = document.createElement("span");
  symbol.className = "symbol";
  symbol.textContent = field.name;
  const meaning = document.createElement("span");
  meaning.className = "meaning";
  meaning.textContent = field.meaning;
  label.append(symbol, meaning);
  const input = document.createElement("input");
  input.id = id;
  input.name = field.name;
  input.className = field.edit.startsWith("A") ? "text" : "number";
  input.maxLength = field.last - field.first + 1;
  input.size = Math.min(30, field.last - field.first + 1);
  input.spellcheck = false;
  const hint = document.createElement("span");
  hint.className = "hint";
  hint.id = id + "-hint";
  const unit = field.unit === "-" ? "" : field.unit + " · ";
  hint.textContent = unit + field.card + " " + field.first + "–" + field.last + " " + field.edit + " · " + blankText(field);
  const used = document.createElement("span");
  used.className = "used";
  used.id = id + "-used";
  const finding = document.createElement("span");
  finding.className = "field-finding";
  finding.id = id + "-finding";
  input.setAttribute("aria-describedby", hint.id + " " + used.id + " " + finding.id);
  input.addEventListener('input', () => fieldChanged(field.name, input.value));
  row.append(label, input, hint, used, finding);
  return row;
}

// The inputs show the characters of each field as the deck holds them.
function fillForm(result) {
  const read = new Set(((result && result.fields) || []).map((f) => f.name));
  // A diagram point the deck does not read (beyond IJ) shows nothing.
  for (const cell of document.querySelectorAll("#deck-form .diagram-point")) {
    const input = cell.querySelector("input");
    if (!read.has(cell.dataset.symbol) && !(document.activeElement === input && state.typing)) input.value = "";
  }
  for (const f of (result && result.fields) || []) {
    const input = $(fieldId(f.name));
    if (!input) continue;
    // The field being typed into keeps what is typed; every other shows
    // the deck's characters.
    if (!(document.activeElement === input && state.typing)) input.value = f.text.trim();
    const used = $(fieldId(f.name) + "-used");
    if (!used) continue;
    if (f.used === null || f.used === undefined) used.textContent = "";
    else
      used.textContent = 'used ' + exact(f.used) + (f.usedUnit === '-' ? '' : ' ' + f.usedUnit) +
          (f.origin === 'typed' ? '' : ' (' + f.origin + ')');
  }
}

let editTimer = null;
const pendingEdits = {};

function fieldChanged(symbol, value) {
  pendingEdits[symbol] = value;
  state.changedAt = performance.now();
  clearTimeout(editTimer);
  editTimer = setTimeout(applyEdits, 25);
}

async function applyEdits() {
  state.typing = true;
  const set = Object.assign({}, pendingEdits);
  for (const k of Object.keys(pendingEdits)) delete pendingEdits[k];
  const changedAt = state.changedAt;
  try {
    const answer = await postJson("/api/edit", { deck: state.deck, set, typed: true });
    state.deck = answer.deck;
    await run(changedAt);
  } catch (e) {
    showOutcome("error", "The field cannot take this: " + e.message);
  }
}

// ---- the run ----------------------------------------------------------------

async function run(changedAt) {
  const typing = state.typing;
  state.typing = false;
  const sequence = ++state.sequence;
  $("run-state").textContent = "computing…";
  let result;
  try {
    const response = await post("/api/run", { deck: state.deck });
    result = await response.json();
    if (!response.ok) throw new Error(result.error || response.statusText);
  } catch (e) {
    if (sequence !== state.sequence) return;
    $("run-state").textContent = "";
    showOutcome("error", e.message);
    return;
  }
  if (sequence !== state.sequence) return;
  state.result = result;
  state.pendingTiming = changedAt;
  state.typing = typing;
  render(result);
  state.typing = false;
  document.body.dataset.runs = String(state.sequence);
}

// The power chart is drawn: the time from the change that asked for it.
function powerDrawn() {
  if (state.pendingTiming === undefined) return;
  const ms = performance.now() - state.pendingTiming;
  state.pendingTiming = undefined;
  document.body.dataset.lastRedrawMs = ms.toFixed(1);
}

function showOutcome(kind, html) {
  const box = $("outcome");
  box.hidden = !html;
  box.className = "outcome " + kind;
  box.innerHTML = html;
}

function escape(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);
}

function render(result) {
  $("deck-name").textContent = state.name + (result.objectTitle ? " · " + result.objectTitle.trim() : "");
  const speeds = result.speeds || [];
  $("run-state").textContent = speeds.length + " speed" + (speeds.length === 1 ? "" : "s");
  if (result.failure) {
    const f = result.failure;
    showOutcome("failure",
      "<strong>zevivad ends with the failure <code>" + escape(f.code) + "</code></strong> (exit status " +
      escape(f.exitStatus) + ") after " + escape(f.speedsDone) + " speed" + (f.speedsDone === 1 ? "" : "s") +
      ":<pre class=\"report\">" + escape(f.report) + "</pre>" +
      (speeds.length ? "The speeds that ran are shown below." : ""));
  } else if (result.end) {
    showOutcome("failure",
      "<strong>zevivad stops:</strong> <code class=\"croatian\" lang=\"hr\">" + escape(result.end.message.trim()) +
      "</code><br>" + escape(result.end.explanation));
  } else {
    showOutcome("", "");
  }
  renderCharts(result);
  fillForm(result);
  renderFindings(result.findings || []);
  renderDeckText(result.findings || []);
  renderTables(result);
}

function renderFindings(findings) {
  const box = $("findings");
  box.replaceChildren();
  for (const row of document.querySelectorAll("#deck-form .field")) {
    row.classList.remove("warning", "error", "note");
    const input = row.querySelector("input");
    input.removeAttribute("aria-invalid");
    row.querySelector(".field-finding").textContent = "";
  }
  if (!findings.length) return;
  const list = document.createElement("ul");
  for (const f of findings) {
    const item = document.createElement("li");
    item.className = f.level;
    const where = f.card ? f.card + " " + f.first + "–" + f.last + " " : "";
    item.textContent = f.level + " · " + f.code + " · " + where + f.message;
    list.appendChild(item);
    if (!f.name) continue;
    const row = document.querySelector('#deck-form .field[data-symbol="' + CSS.escape(f.name) + '"]');
    if (!row) continue;
    if (!row.classList.contains("error")) row.classList.add(f.level);
    if (f.level !== "note") row.querySelector("input").setAttribute("aria-invalid", "true");
    const text = row.querySelector(".field-finding");
    text.textContent = (text.textContent ? text.textContent + " · " : "") + f.code + ": " + f.message;
  }
  box.appendChild(list);
}

// The deck's lines with a column ruler, a finding's columns marked.
function renderDeckText(findings) {
  const pre = $("deck-text");
  pre.replaceChildren();
  const ruler = document.createElement("span");
  ruler.className = "ruler";
  ruler.textContent = "   " + "1234567890".repeat(8) + "\n";
  pre.appendChild(ruler);
  const lines = state.deck.split(/\r?\n/);
  if (lines.length && lines[lines.length - 1] === "") lines.pop();
  lines.forEach((line, i) => {
    const card = "K" + Math.min(i + 1, 9);
    const marks = findings.filter((f) => f.card === card && f.first);
    const label = document.createElement("span");
    label.className = "card-label";
    label.textContent = (i < 9 ? card : "  ").padEnd(3);
    pre.appendChild(label);
    let column = 1;
    const chars = Array.from(line);
    const width = Math.max(chars.length, ...marks.map((m) => m.last));
    let plain = "";
    const flush = () => { if (plain) { pre.appendChild(document.createTextNode(plain)); plain = ""; } };
    while (column <= width) {
      const mark = marks.find((m) => m.first === column);
      if (mark) {
        flush();
        const m = document.createElement("mark");
        m.className = mark.level;
        m.title = mark.code + ": " + mark.message;
        m.textContent = chars.slice(column - 1, mark.last).join("").padEnd(mark.last - column + 1, " ");
        pre.appendChild(m);
        column = mark.last + 1;
      } else {
        plain += column <= chars.length ? chars[column - 1] : " ";
        ++column;
      }
    }
    flush();
    pre.appendChild(document.createTextNode("\n"));
  });
}

const resistanceColumns = [
  ["V", "V", "kn", 1], ["Fn", "Fn", "", 1], ["CF", "CF·10³", "", 1000], ["CPV", "CPV·10³", "", 1000],
  ["CA", "CA·10³", "", 1000], ["CW", "CW·10³", "", 1000], ["CPB", "CPB·10³", "", 1000],
  ["CPT", "CPT·10³", "", 1000], ["CAPP", "CAPP·10³", "", 1000], ["CT", "CT·10³", "", 1000],
  ["RT", "RT", "kN", 1], ["PE", "PE", "kW", 1],
];
const propulsionColumns = [
  ["V", "V", "kn", 1], ["w", "w", "", 1], ["t", "t", "", 1], ["J", "J", "", 1], ["KT", "KT", "", 1],
  ["KQ", "10KQ", "", 10], ["etaH", "ηH", "", 1], ["etaO", "ηO", "", 1], ["etaR", "ηR", "", 1],
  ["etaD", "ηD", "", 1], ["N", "N", "1/min", 1], ["PD", "PD", "kW", 1], ["kn", "kn", "", 1],
  ["Nk", "Nk", "1/min", 1], ["kp", "kp", "", 1], ["PDk", "PDk", "kW", 1],
];

function renderTable(table, columns, speeds) {
  table.replaceChildren();
  const head = table.createTHead().insertRow();
  for (const [, title, unit] of columns) {
    const th = document.createElement("th");
    th.scope = "col";
    th.textContent = title + (unit ? " (" + unit + ")" : "");
    head.appendChild(th);
  }
  const body = table.createTBody();
  for (const s of speeds) {
    const row = body.insertRow();
    for (const [symbol, , , factor] of columns) {
      const cell = row.insertCell();
      cell.textContent = shown(factor === 1 ? s[symbol] : s[symbol] * factor);
      cell.title = symbol + " = " + exact(s[symbol]);
    }
  }
}

function renderTables(result) {
  renderTable($("table-resistance"), resistanceColumns, result.speeds || []);
  renderTable($("table-propulsion"), propulsionColumns, result.speeds || []);
}

// ---- the charts -------------------------------------------------------------

const colours = ["#1f5fa8", "#c0392b", "#2e8b57", "#8e44ad", "#d35400", "#16a085", "#7f8c8d", "#b7950b"];
const pastels = ["#b9cfe9", "#efc1bc", "#bfe0cb", "#dcc6e6", "#f5cfb0", "#b5e3da", "#d9dcdd", "#eadba8"];
const charts = {};

// A tooltip at the cursor: each series' value at the point, as the scratch
// file holds it (raw, when the chart draws something else of it).
function tooltipPlugin() {
  let tip;
  return {
    hooks: {
      init: (u) => {
        tip = document.createElement("div");
        tip.className = "chart-tip";
        tip.setAttribute("role", "tooltip");
        tip.hidden = true;
        u.over.appendChild(tip);
      },
      setCursor: (u) => {
        const i = u.cursor.idx;
        if (i === null || i === undefined) { tip.hidden = true; return; }
        const lines = u.tip ? u.tip(u, i) : [];
        if (!lines.length) { tip.hidden = true; return; }
        tip.innerHTML = lines.map(escape).join("<br>");
        tip.hidden = false;
        const left = Math.min(u.cursor.left + 12, u.over.clientWidth - tip.offsetWidth - 4);
        tip.style.left = Math.max(0, left) + "px";
        tip.style.top = Math.max(0, (u.cursor.top || 0) - tip.offsetHeight - 8) + "px";
      },
    },
  };
}

function chartSize(el) {
  return { width: Math.max(320, el.clientWidth), height: 260 };
}

// A chart made once and given new data while its series stay the same
// (the same labels); made anew when they change or the page is resized.
function draw(name, el, options, data) {
  const size = chartSize(el);
  const shape = JSON.stringify(options.series.map((s) => s.label)) + size.width;
  const chart = charts[name];
  if (chart && chart.shape === shape) {
    chart.tip = options.tip;
    chart.setData(data);
    return;
  }
  if (chart) chart.destroy();
  el.replaceChildren();
  options = Object.assign(size, options);
  options.legend = { live: false };
  const made = new uPlot(options, data, el);
  made.shape = shape;
  made.tip = options.tip;
  charts[name] = made;
}

function renderCharts(result) {
  const speeds = result.speeds || [];
  const V = speeds.map((s) => s.V);
  const present = (symbol) => speeds.some((s) => s[symbol] !== 0);

  // Power and revolutions against speed.
  const power = [["PE", "kW"], ["PD", "kW"], ["PDk", "kW"], ["N", "1/min"], ["Nk", "1/min"]];
  draw("power", $("chart-power"), {
    scales: { x: { time: false }, kW: {}, rpm: {} },
    series: [{ label: "V (kn)" }].concat(power.map(([s, unit], k) => ({
      label: s + " (" + unit + ")", scale: unit === "kW" ? "kW" : "rpm", stroke: colours[k], width: 2,
      dash: unit === "kW" ? undefined : [6, 3], points: { show: true, size: 5 },
      value: (u, v) => exact(v),
    }))),
    axes: [{ label: "V (kn)" }, { scale: "kW", label: "power (kW)", size: 70 },
      { scale: "rpm", side: 1, label: "revolutions (1/min)", grid: { show: false }, size: 60 }],
    hooks: { draw: [() => powerDrawn()] },
    plugins: [tooltipPlugin()],
    tip: (u, i) => ["V = " + exact(V[i]) + " kn"].concat(
      power.map(([s, unit]) => s + " = " + exact(speeds[i][s]) + " " + unit)),
  }, [V].concat(power.map(([s]) => speeds.map((x) => x[s]))));

  // The resistance coefficients, stacked: each band one component, the
  // top line CT. The sums are for the picture only; the tooltip gives
  // the components themselves.
  const parts = ["CF", "CPV", "CA", "CW", "CPB", "CPT", "CAPP"].filter(present);
  const sums = [];
  let running = speeds.map(() => 0);
  for (const p of parts) {
    running = running.map((r, i) => r + speeds[i][p] * 1000);
    sums.push(running);
  }
  const order = parts.map((p, k) => k).reverse();  // the highest band first, the lower painted over it
  draw("resistance", $("chart-resistance"), {
    scales: { x: { time: false }, y: { range: (u, min, max) => [0, max * 1.05] } },
    series: [{ label: "V (kn)" }].concat(order.map((k) => ({
      label: parts[k], stroke: colours[k], fill: pastels[k], width: 1, points: { show: false },
      value: (u, v, si, i) => (i === null ? "" : exact(speeds[i][parts[k]])),
    }))),
    axes: [{ label: "V (kn)" }, { label: "C × 1000", size: 60 }],
    plugins: [tooltipPlugin()],
    tip: (u, i) => ["V = " + exact(V[i]) + " kn", "CT = " + exact(speeds[i].CT)].concat(
      parts.map((p) => p + " = " + exact(speeds[i][p]))),
  }, [V].concat(order.map((k) => sums[k])));

  // The open-water diagram: measured points, the full-scale values at
  // the points' Jo, and the operating point of each speed.
  const fits = result.fits || { points: [] };
  const diagram = fits.points.map((p) => [p.Jo, p.KTm, p["10xKQm"], p.etaOm, p.KT, p["10xKQ"], p.etaO]);
  diagram.sort((a, b) => a[0] - b[0]);
  const operating = speeds.map((s) => [s.J, s.KT, s.KQ * 10, s]).sort((a, b) => a[0] - b[0]);
  const tableA = [diagram.map((r) => r[0])].concat([1, 2, 3, 4, 5, 6].map((c) => diagram.map((r) => r[c])));
  const tableB = [operating.map((r) => r[0]), operating.map((r) => r[1]), operating.map((r) => r[2])];
  const joined = uPlot.join([tableA, tableB]);
  const point = (colour) => ({ show: true, size: 7, stroke: colours[colour], fill: "#fff" });
  const xs = joined[0];
  const diagramAt = new Map(diagram.map((r) => [r[0], r]));
  const operatingAt = new Map(operating.map((r) => [r[0], r[3]]));
  draw("openwater", $("chart-openwater"), {
    scales: { x: { time: false } },
    series: [
      { label: "J" },
      { label: "KT measured", stroke: colours[0], paths: () => null, points: point(0) },
      { label: "10KQ measured", stroke: colours[1], paths: () => null, points: point(1) },
      { label: "ηO measured", stroke: colours[2], paths: () => null, points: point(2) },
      { label: "KT", stroke: colours[0], width: 2, spanGaps: true, points: { show: false } },
      { label: "10KQ", stroke: colours[1], width: 2, spanGaps: true, points: { show: false } },
      { label: "ηO", stroke: colours[2], width: 2, spanGaps: true, points: { show: false } },
      { label: "KT at speeds", stroke: colours[4], paths: () => null, points: { show: true, size: 6, fill: colours[4] } },
      { label: "10KQ at speeds", stroke: colours[3], paths: () => null, points: { show: true, size: 6, fill: colours[3] } },
    ],
    axes: [{ label: "J" }, { label: "KT, 10KQ, ηO" }],
    plugins: [tooltipPlugin()],
    tip: (u, i) => {
      const x = xs[i];
      const lines = [];
      const d = diagramAt.get(x);
      if (d) lines.push("Jo = " + exact(x), "KTm = " + exact(d[1]), "10KQm = " + exact(d[2]), "KT = " + exact(d[4]),
        "10KQ = " + exact(d[5]), "ηO = " + exact(d[6]));
      const s = operatingAt.get(x);
      if (s) lines.push("V = " + exact(s.V) + " kn", "J = " + exact(s.J), "KT = " + exact(s.KT), "KQ = " + exact(s.KQ));
      return lines;
    },
  }, joined);
}

// ---- downloads --------------------------------------------------------------

async function downloadFile(which) {
  if (which === "deck") return download(state.name, deckBytes(state.deck), "application/octet-stream");
  const response = await post("/api/file", { deck: state.deck, file: which });
  if (!response.ok) {
    const json = await response.json();
    return showOutcome("error", escape(json.error));
  }
  const blob = await response.blob();
  const name = which === "csv" ? stem() + ".csv" : which === "json" ? stem() + ".json" : which;
  download(name, blob);
}

// ---- the deck text ----------------------------------------------------------

function editText() {
  $("deck-textarea").value = state.deck;
  $("text-editor").hidden = false;
  $("deck-textarea").focus();
}

async function applyText() {
  // A textarea gives LF line ends; a deck of CR LF lines keeps them.
  let text = $("deck-textarea").value;
  if (state.deck.includes("\r\n")) text = text.replace(/\r?\n/g, "\r\n");
  state.deck = text;
  $("text-editor").hidden = true;
  await run(performance.now());
}

async function openDeck(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const deck = deckFromBytes(bytes);
  state.name = file.name;
  state.deck = deck.text;
  state.encoding = deck.encoding;
  await run();
}

// ---- the study --------------------------------------------------------------

function buildStudy() {
  const fields = state.catalogue.filter((f) => f.study).map((f) => f.name);
  const names = fields.concat(["xL", "xB", "xT", "PD"]);
  for (const id of ["study-p1", "study-p2"]) {
    const select = $(id);
    for (const n of names) {
      const option = document.createElement("option");
      option.value = n;
      option.textContent = n;
      select.appendChild(option);
    }
  }
  $("study-p1").value = "B";
  const quantities = Object.keys((state.result && state.result.units) || {}).filter((q) => q !== "V");
  for (const q of quantities) {
    const option = document.createElement("option");
    option.value = q;
    option.textContent = q + (state.result.units[q] === "-" ? "" : " (" + state.result.units[q] + ")");
    $("study-qty").appendChild(option);
  }
  $("study-qty").value = "PDk";
}

function parseCsv(text) {
  const lines = text.split("\n").filter((l) => l.length);
  const header = lines.shift().split(",");
  return { header, rows: lines.map((l) => l.split(",")) };
}

// The study's variants as the table lists them, each with its value at the
// speed and the best variant as the server's ranking gives them: the
// ranking is the library's (zevivad-sweep --best's rules), not the page's.
function rankedStudy(table, ranking) {
  const status = table.header.indexOf("status");
  const values = new Map(ranking.each.map((e) => [e.variant, e.value]));
  const variants = new Map();
  for (const cells of table.rows) {
    const v = Number(cells[0]);
    if (!variants.has(v)) variants.set(v, { variant: v, status: cells[status], warnings: cells[status + 1],
      values: table.header.slice(1, status).map((h, j) => [h, cells[j + 1]]), value: values.get(v) ?? null });
  }
  const best = ranking.best ? { ...variants.get(ranking.best.variant), value: ranking.best.value } : null;
  return { variants: [...variants.values()], best, notOk: ranking.notOk, warned: ranking.warned };
}

// The answer of /api/sweep with "rank": the table, then its ranking as a
// last line "#rank {...}".
function splitRanking(text) {
  const at = text.startsWith("#rank ") ? 0 : text.lastIndexOf("\n#rank ") + 1;
  return { csv: text.slice(0, at), ranking: JSON.parse(text.slice(at + "#rank ".length)) };
}

async function runStudy(event) {
  event.preventDefault();
  const params = [$("study-p1").value + "=" + $("study-v1").value.trim()];
  if ($("study-p2").value && $("study-v2").value.trim()) params.push($("study-p2").value + "=" + $("study-v2").value.trim());
  const quantity = $("study-qty").value;
  const knots = Number($("study-speed").value);
  const greatest = $("study-sense").value === "greatest";
  const body = { deck: state.deck, params, rank: (greatest ? "max:" : "") + quantity + "@" + knots };
  if ($("study-bseries").checked) body.diagram = "bseries";
  $("study-outcome").textContent = "running…";
  $("study-actions").hidden = true;
  const response = await post("/api/sweep", body);
  if (!response.ok) {
    const json = await response.json();
    $("study-outcome").textContent = json.error;
    return;
  }
  const { csv, ranking } = splitRanking(await response.text());
  const table = parseCsv(csv);
  const ranked = rankedStudy(table, ranking);
  state.study = { csv, table, ranked, params, body };
  const unit = state.result.units[quantity] === "-" ? "" : " " + state.result.units[quantity];
  state.study.unitLabel = unit ? " (" + unit.trim() + ")" : "";
  let text = ranked.variants.length + " variants. ";
  if (ranked.best) {
    text += (greatest ? "greatest " : "least ") + quantity + " at " + knots + " kn: variant " + ranked.best.variant +
      " (" + ranking.best.values + "), " + exact(ranked.best.value) + unit + ".";
  } else {
    text += "No variant that ran through without a warning has " + quantity + " at " + knots + " kn.";
  }
  if (ranked.notOk + ranked.warned)
    text += " Passed over " + (ranked.notOk + ranked.warned) + ": " + ranked.notOk + " not ok, " + ranked.warned + " with warnings.";
  $("study-outcome").textContent = text;
  $("study-outcome").dataset.bestVariant = ranked.best ? String(ranked.best.variant) : "";
  $("study-actions").hidden = false;
  $("study-best-deck").disabled = !ranked.best;
  drawStudy(ranked, quantity, unit, params.length, state.study.unitLabel);
}

function drawStudy(ranked, quantity, unit, dimensions, unitLabel) {
  $("study-heatmap").replaceChildren();
  if (charts.study) { charts.study.destroy(); delete charts.study; }
  $("study-chart").replaceChildren();
  const best = ranked.best;
  if (dimensions === 1) {
    const xs = ranked.variants.map((v) => Number(v.values[0][1]));
    const ys = ranked.variants.map((v) => (v.status === "ok" ? v.value : null));
    // A variant whose deck the check warns about is shown, but not ranked.
    const warned = ranked.variants.map((v) => (v.status === "ok" && v.warnings ? v.value : null));
    const marks = ranked.variants.map((v) => (best && v.variant === best.variant ? v.value : null));
    const name = ranked.variants.length ? ranked.variants[0].values[0][0] : "";
    const el = $("study-chart");
    const tip = (u, i) => {
      const v = ranked.variants[i];
      return ["variant " + v.variant + " (" + v.status + (v.warnings ? ", " + v.warnings : "") + ")",
        name + " = " + v.values[0][1], quantity + " = " + exact(v.value) + unit];
    };
    charts.study = new uPlot(Object.assign(chartSize(el), {
      scales: { x: { time: false } },
      series: [{ label: name },
        { label: quantity + unitLabel, stroke: colours[0], width: 2, points: { show: true, size: 5 }, value: (u, v) => exact(v) },
        { label: "with warnings (not ranked)", stroke: colours[4], paths: () => null,
          points: { show: true, size: 9, fill: "#fff" } },
        { label: "best", stroke: colours[1], paths: () => null, points: { show: true, size: 11, fill: colours[1] } }],
      axes: [{ label: name }, { label: quantity + unitLabel, size: 70 }],
      legend: { live: false },
      plugins: [tooltipPlugin()],
    }), [xs, ys, warned, marks], el);
    charts.study.tip = tip;
    return;
  }
  // Two parameters: a heat map, one cell a variant, its colour the value.
  const rowsOf = [...new Set(ranked.variants.map((v) => v.values[0][1]))];
  const columnsOf = [...new Set(ranked.variants.map((v) => v.values[1][1]))];
  const values = ranked.variants.filter((v) => v.status === "ok" && v.value !== null).map((v) => v.value);
  const low = Math.min(...values), high = Math.max(...values);
  const table = document.createElement("table");
  table.className = "heatmap";
  const caption = table.createCaption();
  caption.textContent = quantity + unitLabel + " by " + ranked.variants[0].values[0][0] + " (rows) and " +
    ranked.variants[0].values[1][0] + " (columns); the best variant outlined";
  const head = table.createTHead().insertRow();
  head.appendChild(document.createElement("th"));
  for (const c of columnsOf) {
    const th = document.createElement("th");
    th.scope = "col";
    th.textContent = c;
    head.appendChild(th);
  }
  const body = table.createTBody();
  for (const r of rowsOf) {
    const row = body.insertRow();
    const th = document.createElement("th");
    th.scope = "row";
    th.textContent = r;
    row.appendChild(th);
    for (const c of columnsOf) {
      const v = ranked.variants.find((x) => x.values[0][1] === r && x.values[1][1] === c);
      const cell = row.insertCell();
      if (!v || v.status !== "ok" || v.value === null) {
        cell.textContent = v ? v.status : "";
        cell.className = "absent";
        continue;
      }
      const f = high > low ? (v.value - low) / (high - low) : 0.5;
      cell.style.background = "hsl(" + (220 - 220 * f) + ", 70%, " + (82 - 22 * Math.abs(f - 0.5)) + "%)";
      cell.textContent = shown(v.value, 5);
      cell.title = "variant " + v.variant + ": " + quantity + " = " + exact(v.value) + unit + (v.warnings ? " (warnings: " + v.warnings + ")" : "");
      if (v.warnings) cell.classList.add("warned");
      if (best && v.variant === best.variant) cell.classList.add("best");
    }
  }
  $("study-heatmap").appendChild(table);
}

async function bestDeck() {
  const s = state.study;
  if (!s || !s.ranked.best) return;
  const answer = await postJson("/api/variant", Object.assign({}, s.body, { variant: s.ranked.best.variant }));
  download(stem() + "-best.dat", deckBytes(answer.deck), "application/octet-stream");
}

// ---- start ------------------------------------------------------------------

async function start() {
  const [catalogue, deck] = await Promise.all([
    fetch("/api/catalogue").then((r) => r.json()),
    fetch("/api/deck").then((r) => r.json()),
  ]);
  state.catalogue = catalogue.fields;
  state.name = deck.name;
  state.deck = deck.deck;
  state.encoding = deck.encoding;
  buildForm();
  await run();
  buildStudy();
  for (const b of document.querySelectorAll("[data-download]"))
    b.addEventListener("click", () => downloadFile(b.dataset.download));
  $("open-deck").addEventListener("change", (e) => e.target.files[0] && openDeck(e.target.files[0]));
  $("edit-text").addEventListener("click", editText);
  $("apply-text").addEventListener("click", applyText);
  $("cancel-text").addEventListener("click", () => { $("text-editor").hidden = true; });
  $("study-form").addEventListener("submit", runStudy);
  $("study-best-deck").addEventListener("click", bestDeck);
  $("study-csv").addEventListener("click", () => state.study && download(stem() + "-study.csv", state.study.csv, "text/csv"));
  document.addEventListener("dragover", (e) => { e.preventDefault(); document.body.classList.add("dropping"); });
  document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("dropping");
    if (e.dataTransfer.files[0]) openDeck(e.dataTransfer.files[0]);
  });
  let resize = null;
  window.addEventListener("resize", () => {
    clearTimeout(resize);
    resize = setTimeout(() => state.result && renderCharts(state.result), 150);
  });
  document.body.dataset.ready = "true";
}

document.addEventListener("DOMContentLoaded", start);
