// What a run's answer shows: the outcome, the findings at their fields and
// in the deck's text, and the tables of the report's pages 2 and 3.
import {state} from './state.js';
import {$, el, escape} from './dom.js';
import {columnDecimals, exact, fixed, shown} from './numbers.js';
import {fillForm} from './form.js';
import {renderCharts} from './charts.js';

export function showOutcome(kind, html) {
  const box = $('outcome');
  box.hidden = !html;
  box.className = 'outcome ' + kind;
  box.innerHTML = html;
}

// The answer of a run: its outcome, charts, form, findings, deck text and
// tables; typing, when the answer is to a keystroke's edit.
export function render(result, typing = false) {
  // The ship's title, from the check's fields where the run has none.
  const titleField = (result.fields || []).find((f) => f.name === 'objectTitle');
  const title = result.objectTitle || (titleField && typeof titleField.read === 'string' ? titleField.read : '');
  $('deck-name').textContent = state.name + (title.trim() ? ' · ' + title.trim() : '');
  $('deck-changed').hidden = !state.edited;
  const speeds = result.speeds || [];
  $('run-state').textContent = speeds.length + ' speed' + (speeds.length === 1 ? '' : 's');
  if (result.failure) {
    const f = result.failure;
    showOutcome(
        'failure',
        '<strong>zevivad ends with the failure <code>' + escape(f.code) + '</code></strong> (exit status ' +
            escape(f.exitStatus) + ') after ' + escape(f.speedsDone) + ' speed' + (f.speedsDone === 1 ? '' : 's') +
            ':<pre class="report">' + escape(f.report) + '</pre>' +
            (speeds.length ? 'The speeds that ran are shown below.' : ''));
  } else if (result.end) {
    showOutcome(
        'failure',
        '<strong>zevivad stops:</strong> <code class="croatian" lang="hr">' + escape(result.end.message.trim()) +
            '</code><br>' + escape(result.end.explanation));
  } else {
    showOutcome('', '');
  }
  renderCharts(result);
  fillForm(result, typing);
  renderFindings(result.findings || []);
  renderDeckText(result.findings || []);
  renderTables(result);
  renderHull(result);
  renderSample(result.sampleRanges);
}

// The hull's coefficients as the check derives them; after an edit each
// beside its value before it and the difference.
const hullQuantities = ['CB', 'CBLPP', 'CP', 'CM', 'CWP', 'lcb', 'LB', 'BT', 'LV', 'S', 'FnFirst', 'FnLast'];

function renderHull(result) {
  const table = $('table-hull');
  table.replaceChildren();
  const quantities = new Map((result.derivedQuantities || []).map((q) => [q.name, q]));
  const before = new Map(((state.before && state.before.derivedQuantities) || []).map((q) => [q.name, q]));
  const comparing = before.size > 0;
  const head = table.createTHead().insertRow();
  for (const title of ['', 'value', ...(comparing ? ['before', 'difference'] : [])])
    head.appendChild(el('th', {scope: 'col', textContent: title}));
  const body = table.createTBody();
  for (const name of hullQuantities) {
    const q = quantities.get(name);
    if (!q) continue;
    const row = body.insertRow();
    row.dataset.quantity = name;
    const unit = q.unit === '-' ? '' : ' ' + q.unit;
    row.appendChild(el('th', {scope: 'row', title: q.meaning}, el('abbr', {title: q.meaning, textContent: q.label})));
    const value = row.insertCell();
    value.textContent = q.value === null ? '−' : shown(q.value, 5) + unit;
    value.title = q.value === null ? '' : exact(q.value);
    if (!comparing) continue;
    const was = before.get(name);
    const wasValue = was ? was.value : null;
    const cell = row.insertCell();
    cell.textContent = wasValue === null ? '−' : shown(wasValue, 5) + unit;
    const difference = row.insertCell();
    difference.className = 'difference';
    if (q.value !== null && wasValue !== null) {
      const d = q.value - wasValue;
      difference.textContent = d === 0 ? '0' : (d > 0 ? '+' : '−') + shown(Math.abs(d), 4) + unit;
    }
  }
  $('hull-before').hidden = !comparing;
}

// The ranges quoted for the method's data sample, the deck's values within
// or outside each.
function renderSample(sample) {
  const table = $('table-sample');
  table.replaceChildren();
  $('sample-pane').hidden = !sample;
  if (!sample) return;
  const head = table.createTHead().insertRow();
  for (const title of ['ship type', 'Fn ≤', 'CP', 'L/B', 'B/T'])
    head.appendChild(el('th', {scope: 'col', textContent: title}));
  const body = table.createTBody();
  for (const type of sample) {
    const row = body.insertRow();
    row.className = type.inside ? 'inside' : '';
    row.appendChild(el('th', {scope: 'row', textContent: type.type}));
    for (const q of type.quantities) {
      const cell = row.insertCell();
      cell.textContent = q.name === 'Fn' ? q.high.toFixed(2) : q.low.toFixed(2) + '–' + q.high.toFixed(2);
      cell.dataset.inside = String(q.inside);
      cell.className = q.inside ? 'inside' : 'outside';
      cell.title = q.name + ' ' + shown(q.value, 4) + (q.inside ? ' within' : ' outside');
    }
  }
  const deck = body.insertRow();
  deck.className = 'this-deck';
  deck.appendChild(el('th', {scope: 'row', textContent: 'this deck'}));
  for (const q of sample[0].quantities)
    deck.insertCell().textContent = q.value.toFixed(q.name === 'Fn' || q.name === 'CP' ? 3 : 2);
}

// The field a finding is at: by its name, else the field of the catalogue
// whose columns hold the finding's.
function fieldRowOf(f) {
  let row = f.name ? document.querySelector('#deck-form .field[data-symbol="' + CSS.escape(f.name) + '"]') : null;
  if (row || !f.card) return row;
  const field = state.catalogue.find((c) => c.card === f.card && c.first <= f.first && f.first <= c.last);
  return field ? document.querySelector('#deck-form .field[data-symbol="' + CSS.escape(field.name) + '"]') : null;
}

const levels = ['error', 'warning', 'note'];

function renderFindings(findings) {
  const box = $('findings');
  box.replaceChildren();
  for (const row of document.querySelectorAll('#deck-form .field')) {
    row.classList.remove('warning', 'error', 'note');
    const input = row.querySelector('input');
    input.removeAttribute('aria-invalid');
    row.querySelector('.field-finding').textContent = '';
  }
  if (!findings.length) return;
  // Errors, then warnings, then notes; many notes folded.
  const sorted = [...findings].sort((a, b) => levels.indexOf(a.level) - levels.indexOf(b.level));
  const list = document.createElement('ul');
  const notes = sorted.filter((f) => f.level === 'note');
  const folded = notes.length > 3 ?
      el('details', {className: 'notes'}, el('summary', {textContent: notes.length + ' notes'})) :
      null;
  const noteList = folded ? el('ul') : list;
  if (folded) folded.appendChild(noteList);
  for (const f of sorted) {
    const item = document.createElement('li');
    item.className = f.level;
    const where = f.card ? f.card + ' ' + f.first + '–' + f.last + ' ' : '';
    item.textContent = f.level + ' · ' + f.code + ' · ' + where + f.message;
    (f.level === 'note' ? noteList : list).appendChild(item);
    const row = fieldRowOf(f);
    if (!row) continue;
    if (!row.classList.contains('error')) row.classList.add(f.level);
    if (f.level !== 'note') row.querySelector('input').setAttribute('aria-invalid', 'true');
    const text = row.querySelector('.field-finding');
    text.textContent = (text.textContent ? text.textContent + ' · ' : '') + f.code + ': ' + f.message;
  }
  box.appendChild(list);
  if (folded) box.appendChild(folded);
}

// The deck's lines with a column ruler, a finding's columns marked.
function renderDeckText(findings) {
  const pre = $('deck-text');
  pre.replaceChildren();
  const ruler = document.createElement('span');
  ruler.className = 'ruler';
  ruler.textContent = '   ' +
      '1234567890'.repeat(8) + '\n';
  pre.appendChild(ruler);
  const lines = state.deck.split(/\r?\n/);
  if (lines.length && lines[lines.length - 1] === '') lines.pop();
  lines.forEach((line, i) => {
    const card = 'K' + Math.min(i + 1, 9);
    const marks = findings.filter((f) => f.card === card && f.first);
    const label = document.createElement('span');
    label.className = 'card-label';
    label.textContent = (i < 9 ? card : '  ').padEnd(3);
    pre.appendChild(label);
    let column = 1;
    const chars = Array.from(line);
    const width = Math.max(chars.length, ...marks.map((m) => m.last));
    let plain = '';
    const flush = () => {
      if (plain) {
        pre.appendChild(document.createTextNode(plain));
        plain = '';
      }
    };
    while (column <= width) {
      const mark = marks.find((m) => m.first === column);
      if (mark) {
        flush();
        const m = document.createElement('mark');
        m.className = mark.level;
        m.title = mark.code + ': ' + mark.message;
        m.textContent = chars.slice(column - 1, mark.last).join('').padEnd(mark.last - column + 1, ' ');
        pre.appendChild(m);
        column = mark.last + 1;
      } else {
        plain += column <= chars.length ? chars[column - 1] : ' ';
        ++column;
      }
    }
    flush();
    pre.appendChild(document.createTextNode('\n'));
  });
}

// The tables' columns, in the report's order of pages 2 and 3; each
// headed, scaled and united as the catalogue's results give it.
const resistanceColumns = ['V', 'Fn', 'CF', 'CPV', 'CA', 'CW', 'CPB', 'CPT', 'CAPP', 'CT', 'RT', 'PE'];
const propulsionColumns =
    ['V', 'w', 't', 'J', 'KT', 'KQ', 'etaH', 'etaO', 'etaR', 'etaD', 'N', 'PD', 'kn', 'Nk', 'kp', 'PDk'];

const columnOf = (symbol) => {
  const r = state.results.find((c) => c.name === symbol);
  return [symbol, r.heading, r.unit === '-' ? '' : r.unit, r.shownScale];
};

function renderTable(table, columns, speeds) {
  table.replaceChildren();
  const head = table.createTHead().insertRow();
  for (const [, title, unit] of columns)
    head.appendChild(el('th', {scope: 'col', textContent: title + (unit ? ' (' + unit + ')' : '')}));
  // Each column to one count of decimals, aligned on the point.
  const decimals =
      columns.map(([symbol, , unit, factor]) => columnDecimals(speeds.map((s) => s[symbol] * factor), unit));
  const body = table.createTBody();
  for (const s of speeds) {
    const row = body.insertRow();
    columns.forEach(([symbol, , , factor], k) => {
      const cell = row.insertCell();
      cell.textContent = fixed(s[symbol] * factor, decimals[k]);
      cell.title = symbol + ' = ' + exact(s[symbol]);
    });
  }
}

function renderTables(result) {
  renderTable($('table-resistance'), resistanceColumns.map(columnOf), result.speeds || []);
  renderTable($('table-propulsion'), propulsionColumns.map(columnOf), result.speeds || []);
}
