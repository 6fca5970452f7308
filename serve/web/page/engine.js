// The engine panel: the speeds the ship makes on its engine, as
// zevivad-match gives them (the server's answer from the same library
// code), and their marks on the power chart.
import {state} from './state.js';
import {$, el} from './dom.js';
import {exact, shown} from './numbers.js';
import {post} from './api.js';
import {colours, draw, markPower, removeChart, tooltipPlugin} from './charts.js';

const speeds = [['trialMcr', 'trial at MCR'], ['trialCsr', 'trial at CSR'], ['service', 'service at CSR']];

// The engine of the panel, as the server's "engine" object names it.
export function engineOf() {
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
    // One count of decimals a column; powers to the whole kW.
    for (const [value, decimals] of [[s.V, 3], [s.PB, 0], [s.PDk, 0], [s.Nk, 2]]) {
      const cell = row.insertCell();
      cell.textContent = value.toFixed(decimals);
      cell.title = exact(value);
    }
  }
  const lr = match.lightRunning;
  $('engine-outcome').textContent = 'Light-running margin ' + shown(lr.achieved, 3) + ' % (target ' + exact(lr.target) +
      ' %), CSR ' + match.engine.csr.toFixed(0) + ' kW.' +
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
    // No charts of a match before, which may be of another deck.
    removeChart('speedPower', $('chart-speed-power'));
    removeChart('load', $('chart-load'));
    return;
  }
  state.match = answer;
  showMatch(answer);
  drawEngineCharts(answer);
  markPower(speeds.map(([key, label]) => ({V: answer[key].V, label: label + ' ' + answer[key].V.toFixed(2) + ' kn'})));
}

// The values of a logarithmic axis spanning a decade or so, each a plain
// number: the mantissas given times a power of ten; fewer on the power
// axis, which spans more.
const logSplitsOf = (mantissas) => (u, axis, min, max) => {
  const out = [];
  for (let decade = Math.floor(Math.log10(min)); decade <= Math.ceil(Math.log10(max)); ++decade)
    for (const m of mantissas) {
      const v = m * Math.pow(10, decade);
      if (v >= min && v <= max) out.push(v);
    }
  return out;
};
const fineSplits = logSplitsOf([1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 7, 8, 9]);
const coarseSplits = logSplitsOf([1, 1.5, 2, 3, 5, 7]);

const plainValues = (u, splits) => splits.map((v) => String(Math.round(v * 1000) / 1000));

// The match's two charts: PB and PBs over the deck's speeds with the MCR
// and CSR lines and the three speeds; the load diagram, power against
// revolutions on logarithmic axes, with the engine's propeller curve and
// the light-running curve through MCR and the ship's trial curve.
export function drawEngineCharts(match) {
  const e = match.engine;
  const rows = (state.result && state.result.speeds) || [];
  const V = rows.map((r) => r.V);
  const PB = rows.map((r) => r.PDk / e.shaftEfficiency);
  const PBs = PB.map((p) => p * (1 + e.seaMargin / 100));
  const found = speeds.map(([key]) => match[key]);
  const deckTable = [V, PB, PBs, V.map(() => e.mcr), V.map(() => e.csr)];
  const pointTable = [found.map((s) => s.V), [found[0].PB, null, null], [null, found[1].PB, null], [null, null, e.csr]];
  const joined = uPlot.join([deckTable, pointTable]);
  const point = (k) => ({show: true, size: 9, fill: colours[5 + k], stroke: colours[5 + k]});
  draw(
      'speedPower', $('chart-speed-power'), {
        scales: {x: {time: false}},
        series: [
          {label: 'V (kn)'}, {label: 'PB (kW)', stroke: colours[0], width: 2, spanGaps: true, points: {show: false}},
          {label: 'PBs (kW)', stroke: colours[1], width: 2, dash: [6, 3], spanGaps: true, points: {show: false}},
          {label: 'MCR', stroke: '#000', width: 1, dash: [2, 3], spanGaps: true, points: {show: false}},
          {label: 'CSR', stroke: colours[6], width: 1, dash: [2, 3], spanGaps: true, points: {show: false}},
          {label: speeds[0][1], stroke: colours[5], paths: () => null, points: point(0)},
          {label: speeds[1][1], stroke: colours[6], paths: () => null, points: point(1)},
          {label: speeds[2][1], stroke: colours[7], paths: () => null, points: point(2)}
        ],
        axes: [{label: 'V (kn)'}, {label: 'P (kW)', size: 70}],
        plugins: [tooltipPlugin()],
        tip: (u, i) => ['V = ' + shown(joined[0][i], 5) + ' kn'],
      },
      joined);
  // The load diagram, on the revolutions of the ship and of the curves.
  const Nk = rows.map((r) => r.Nk);
  const low = Math.min(e.rpm, ...Nk) * 0.95, high = Math.max(e.rpm, ...Nk) * 1.05;
  const n = Array.from({length: 41}, (_, k) => low * Math.pow(high / low, k / 40));
  const light = e.rpm * (1 + e.lightRunning / 100);
  const curves = [n, n.map((x) => e.mcr * Math.pow(x / e.rpm, 3)), n.map((x) => e.mcr * Math.pow(x / light, 3))];
  const ship = [Nk, PB];
  const marks = [[e.rpm, e.rpm * Math.cbrt(e.csr / e.mcr), match.trialCsr.Nk], [e.mcr, e.csr, e.csr]];
  const load = uPlot.join([curves, ship, marks]);
  const pLow = Math.min(...PB, curves[2][0]) * 0.9, pHigh = Math.max(e.mcr, ...PB) * 1.15;
  draw(
      'load', $('chart-load'), {
        // The revolutions and powers of the figure, not whole decades.
        scales: {x: {time: false, distr: 3, range: () => [low, high]}, y: {distr: 3, range: () => [pLow, pHigh]}},
        series: [
          {label: 'n (1/min)'},
          {label: 'engine curve through MCR', stroke: '#000', width: 2, spanGaps: true, points: {show: false}}, {
            label: 'light-running curve',
            stroke: colours[6],
            width: 1,
            dash: [6, 3],
            spanGaps: true,
            points: {show: false}
          },
          {
            label: 'ship on trial (Nk, PB)',
            stroke: colours[0],
            width: 2,
            spanGaps: true,
            points: {show: true, size: 5}
          },
          {
            label: 'MCR, CSR, trial at CSR',
            stroke: colours[1],
            paths: () => null,
            points: {show: true, size: 9, fill: colours[1]}
          }
        ],
        axes: [
          {label: 'n (1/min)', splits: fineSplits, values: plainValues},
          {label: 'P (kW)', size: 70, splits: coarseSplits, values: plainValues}
        ],
        plugins: [tooltipPlugin()],
        tip: (u, i) => ['n = ' + shown(load[0][i], 5) + ' 1/min'],
      },
      load);
}
