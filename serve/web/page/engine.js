// The engine panel: the speeds the ship makes on its engine, as
// zevivad-match gives them (the server's answer from the same library
// code), and their marks on the power chart.
import {state} from './state.js';
import {$, el} from './dom.js';
import {exact, shown} from './numbers.js';
import {post} from './api.js';
import {markPower} from './charts.js';

const speeds = [['trialMcr', 'trial at MCR'], ['trialCsr', 'trial at CSR'], ['service', 'service at CSR']];

function engineOf() {
  const number = (id) => Number($(id).value);
  return {
    mcr: number('engine-mcr'),
    rpm: number('engine-rpm'),
    seaMargin: number('engine-sm'),
    engineMargin: number('engine-em'),
    lightRunning: number('engine-lr'),
    shaftEfficiency: number('engine-es')
  };
}

function showMatch(match) {
  const table = $('table-engine');
  table.replaceChildren();
  const head = table.createTHead().insertRow();
  for (const title of ['', 'V (kn)', 'PB (kW)', 'PDk (kW)', 'Nk (1/min)'])
    head.appendChild(el('th', {scope: 'col', textContent: title}));
  const body = table.createTBody();
  for (const [key, label] of speeds) {
    const s = match[key];
    const row = body.insertRow();
    row.appendChild(el('th', {scope: 'row', textContent: label}));
    // Decimals as zevivad-match's text has them, one count a column.
    for (const [value, decimals] of [[s.V, 3], [s.PB, 1], [s.PDk, 1], [s.Nk, 2]]) {
      const cell = row.insertCell();
      cell.textContent = value.toFixed(decimals);
      cell.title = exact(value);
    }
  }
  const lr = match.lightRunning;
  $('engine-outcome').textContent = 'Light-running margin ' + shown(lr.achieved, 3) + ' % (target ' + exact(lr.target) +
      ' %), CSR ' + shown(match.engine.csr, 6) + ' kW.' +
      (match.warnings.length ? ' Warning: ' + match.warnings.join('; ') + '.' : '');
  $('engine-outcome').dataset.serviceSpeed = exact(match.service.V);
}

export async function runMatch(event) {
  if (event) event.preventDefault();
  $('engine-outcome').textContent = 'matching…';
  const response = await post('/api/match', {deck: state.deck, engine: engineOf()});
  const answer = await response.json();
  if (!response.ok) {
    $('table-engine').replaceChildren();
    $('engine-outcome').textContent = answer.error;
    $('engine-outcome').dataset.serviceSpeed = '';
    state.match = null;
    markPower([]);
    return;
  }
  state.match = answer;
  showMatch(answer);
  markPower(speeds.map(([key, label]) => ({V: answer[key].V, label: label + ' ' + answer[key].V.toFixed(2) + ' kn'})));
}
