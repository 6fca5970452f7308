// The page of zevivad-serve: the deck as a form, the run of every change,
// its tables and charts, the check's findings at their fields, the files
// for download and a study. Nothing is computed here: every number comes
// from the server, which runs the deck exactly as zevivad does.
import {state, deckStem} from './state.js';
import {$, download, escape} from './dom.js';
import {getJson, openBytes, post, postJson} from './api.js';
import {exact} from './numbers.js';
import {buildForm, fieldId} from './form.js';
import {render, showOutcome} from './results.js';
import {onPowerDrawn, renderCharts} from './charts.js';
import {bestDeck, buildStudy, presetStudy, runStudy} from './study.js';
import {drawEngineCharts, runMatch} from './engine.js';
import {drawIndexChart, initEfficiency, runEfficiency} from './efficiency.js';
import {clearPropeller, drawSearch, initPropeller, presetPropeller} from './propeller.js';

// ---- the run ----------------------------------------------------------------

// The deck run and shown; changedAt, the time of the change it follows
// (for the page's timing); typing, when it follows a keystroke, so that the
// field typed into keeps its characters.
async function run(changedAt, typing = false) {
  const sequence = ++state.sequence;
  $('run-state').textContent = 'computing…';
  let result;
  try {
    const response = await post('/api/run', {deck: state.deck});
    result = await response.json();
    if (!response.ok) throw new Error(result.error || response.statusText);
  } catch (e) {
    if (sequence !== state.sequence) return;
    $('run-state').textContent = '';
    showOutcome('error', escape(e.message));
    return;
  }
  if (sequence !== state.sequence) return;
  state.result = result;
  pendingTiming = changedAt;
  // A deck just opened: the engine and the screw's diameter start from it.
  if (state.presetPending && result.suggested) {
    state.presetPending = false;
    $('engine-mcr').value = exact(result.suggested.mcr);
    $('engine-rpm').value = exact(result.suggested.rpm);
    $('propeller-rpm').value = exact(result.suggested.rpm);
    $('propeller-diameter').value = exact(result.suggested.D);
  }
  render(result, typing);
  // A match asked for before is made again for the deck as it now is.
  if (state.match) runMatch();
  if (state.efficiency) runEfficiency();
  presetPropeller();
  document.body.dataset.runs = String(state.sequence);
}

// The power chart is drawn: the time from the change that asked for it.
let pendingTiming;
onPowerDrawn(() => {
  if (pendingTiming === undefined) return;
  document.body.dataset.lastRedrawMs = (performance.now() - pendingTiming).toFixed(1);
  pendingTiming = undefined;
});

// ---- typing into the form ---------------------------------------------------

// The keystrokes of 25 ms go to the server as one edit of the typed
// fields' characters, then the deck runs.
let editTimer = null;
let changedAt;
const pendingEdits = {};

function fieldChanged(name, value) {
  pendingEdits[name] = value;
  changedAt = performance.now();
  clearTimeout(editTimer);
  editTimer = setTimeout(applyEdits, 25);
}

// A number typed into a field is its value (33 into B is 33 m), written
// with its point as a study writes it; a value that does not fit its
// columns is refused at the field.
async function applyEdits() {
  const set = Object.assign({}, pendingEdits);
  for (const k of Object.keys(pendingEdits)) delete pendingEdits[k];
  const response = await post('/api/edit', {deck: state.deck, set, typed: true, values: true});
  const answer = await response.json();
  if (!response.ok) {
    for (const name of Object.keys(set)) {
      const finding = $(fieldId(name) + '-finding');
      if (finding) finding.textContent = 'not taken: ' + answer.error;
      const row = document.querySelector('#deck-form .field[data-symbol="' + CSS.escape(name) + '"]');
      if (row) row.classList.add('error');
    }
    return;
  }
  // The coefficients before the edit, for the differences it makes.
  if (state.result && !state.result.failure) state.before = state.result;
  state.deck = answer.deck;
  state.edited = true;
  await run(changedAt, true);
}

// ---- downloads --------------------------------------------------------------

async function downloadFile(which) {
  const response = await post('/api/file', {deck: state.deck, file: which});
  if (!response.ok) {
    const json = await response.json();
    return showOutcome('error', escape(json.error));
  }
  const blob = await response.blob();
  // An edited deck is not the file opened: NAME-edited.dat.
  const deckName = state.edited ? deckStem() + '-edited' + (state.name.match(/\.[^.]*$/) || ['.dat'])[0] : state.name;
  const names = {deck: deckName, csv: deckStem() + '.csv', json: deckStem() + '.json'};
  download(names[which] || which, blob);
}

// ---- the deck text ----------------------------------------------------------

function editText() {
  $('deck-textarea').value = state.deck;
  $('text-editor').hidden = false;
  $('deck-textarea').focus();
}

async function applyText() {
  // A textarea gives LF line ends; a deck of CR LF lines keeps them.
  let text = $('deck-textarea').value;
  if (state.deck.includes('\r\n')) text = text.replace(/\r?\n/g, '\r\n');
  if (state.result && !state.result.failure) state.before = state.result;
  state.deck = text;
  state.edited = true;
  $('text-editor').hidden = true;
  await run(performance.now());
}

// A deck file opened or dropped: its text as the server reads its bytes.
async function openDeck(file) {
  try {
    const opened = await openBytes(file.name, new Uint8Array(await file.arrayBuffer()));
    state.name = opened.name;
    state.deck = opened.deck;
    state.encoding = opened.encoding;
    state.before = null;
    state.edited = false;
    state.presetPending = true;
    clearPropeller();
    if (!state.match) $('engine-outcome').textContent = '';
  } catch (e) {
    return showOutcome('error', escape(e.message));
  }
  await run();
  presetStudy();
}

// ---- start ------------------------------------------------------------------

async function start() {
  const [catalogue, deck] = await Promise.all([getJson('/api/catalogue'), getJson('/api/deck')]);
  state.catalogue = catalogue.fields;
  state.results = catalogue.results;
  state.points = catalogue.points;
  state.scales = catalogue.scales;
  initEfficiency(catalogue);
  // The engine's margins as the match takes them when none is given.
  const defaults = catalogue.engine;
  for (const [id, key] of [['engine-sm', 'seaMargin'], ['engine-em', 'engineMargin'], ['engine-lr', 'lightRunning'],
                           ['engine-es', 'shaftEfficiency']])
    $(id).value = String(defaults[key]);
  state.name = deck.name;
  state.deck = deck.deck;
  state.encoding = deck.encoding;
  state.presetPending = true;
  buildForm(fieldChanged);
  await run();
  buildStudy();
  presetStudy();
  for (const b of document.querySelectorAll('[data-download]'))
    b.addEventListener('click', () => downloadFile(b.dataset.download));
  $('open-deck').addEventListener('change', (e) => e.target.files[0] && openDeck(e.target.files[0]));
  $('edit-text').addEventListener('click', editText);
  $('apply-text').addEventListener('click', applyText);
  $('cancel-text').addEventListener('click', () => {
    $('text-editor').hidden = true;
  });
  $('study-form').addEventListener('submit', runStudy);
  $('engine-form').addEventListener('submit', runMatch);
  $('efficiency-form').addEventListener('submit', runEfficiency);
  initPropeller(() => run(performance.now()));
  $('study-best-deck').addEventListener('click', bestDeck);
  $('study-csv')
      .addEventListener('click', () => state.study && download(deckStem() + '-study.csv', state.study.csv, 'text/csv'));
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    if (e.dataTransfer.files[0]) openDeck(e.dataTransfer.files[0]);
  });
  let resize = null;
  window.addEventListener('resize', () => {
    clearTimeout(resize);
    // Every chart to its box's new width.
    resize = setTimeout(() => {
      if (state.result) renderCharts(state.result);
      if (state.match) drawEngineCharts(state.match);
      if (state.propeller) drawSearch(state.propeller);
      if (state.efficiency) drawIndexChart(state.efficiency.figure);
    }, 150);
  });
  // What the page holds, for the browser tests and a reader at the console.
  window.pageState = state;
  document.body.dataset.ready = 'true';
}

start();
