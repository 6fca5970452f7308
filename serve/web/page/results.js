// What a run's answer shows: the outcome, the findings at their fields and
// in the deck's text, and the tables of the report's pages 2 and 3.
import {state} from './state.js';
import {$, el, escape} from './dom.js';
import {exact, shown} from './numbers.js';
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
  $('deck-name').textContent = state.name + (result.objectTitle ? ' · ' + result.objectTitle.trim() : '');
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
}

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
  const list = document.createElement('ul');
  for (const f of findings) {
    const item = document.createElement('li');
    item.className = f.level;
    const where = f.card ? f.card + ' ' + f.first + '–' + f.last + ' ' : '';
    item.textContent = f.level + ' · ' + f.code + ' · ' + where + f.message;
    list.appendChild(item);
    if (!f.name) continue;
    const row = document.querySelector('#deck-form .field[data-symbol="' + CSS.escape(f.name) + '"]');
    if (!row) continue;
    if (!row.classList.contains('error')) row.classList.add(f.level);
    if (f.level !== 'note') row.querySelector('input').setAttribute('aria-invalid', 'true');
    const text = row.querySelector('.field-finding');
    text.textContent = (text.textContent ? text.textContent + ' · ' : '') + f.code + ': ' + f.message;
  }
  box.appendChild(list);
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

const resistanceColumns = [
  ['V', 'V', 'kn', 1],
  ['Fn', 'Fn', '', 1],
  ['CF', 'CF·10³', '', 1000],
  ['CPV', 'CPV·10³', '', 1000],
  ['CA', 'CA·10³', '', 1000],
  ['CW', 'CW·10³', '', 1000],
  ['CPB', 'CPB·10³', '', 1000],
  ['CPT', 'CPT·10³', '', 1000],
  ['CAPP', 'CAPP·10³', '', 1000],
  ['CT', 'CT·10³', '', 1000],
  ['RT', 'RT', 'kN', 1],
  ['PE', 'PE', 'kW', 1],
];
const propulsionColumns = [
  ['V', 'V', 'kn', 1],
  ['w', 'w', '', 1],
  ['t', 't', '', 1],
  ['J', 'J', '', 1],
  ['KT', 'KT', '', 1],
  ['KQ', '10KQ', '', 10],
  ['etaH', 'ηH', '', 1],
  ['etaO', 'ηO', '', 1],
  ['etaR', 'ηR', '', 1],
  ['etaD', 'ηD', '', 1],
  ['N', 'N', '1/min', 1],
  ['PD', 'PD', 'kW', 1],
  ['kn', 'kn', '', 1],
  ['Nk', 'Nk', '1/min', 1],
  ['kp', 'kp', '', 1],
  ['PDk', 'PDk', 'kW', 1],
];

function renderTable(table, columns, speeds) {
  table.replaceChildren();
  const head = table.createTHead().insertRow();
  for (const [, title, unit] of columns)
    head.appendChild(el('th', {scope: 'col', textContent: title + (unit ? ' (' + unit + ')' : '')}));
  const body = table.createTBody();
  for (const s of speeds) {
    const row = body.insertRow();
    for (const [symbol, , , factor] of columns) {
      const cell = row.insertCell();
      cell.textContent = shown(factor === 1 ? s[symbol] : s[symbol] * factor);
      cell.title = symbol + ' = ' + exact(s[symbol]);
    }
  }
}

function renderTables(result) {
  renderTable($('table-resistance'), resistanceColumns, result.speeds || []);
  renderTable($('table-propulsion'), propulsionColumns, result.speeds || []);
}
