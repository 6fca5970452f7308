// The engine panel: the speeds the ship makes on its engine, as
// zevivad-match gives them (the server's answer from the same library
// code), and their marks on the power chart.
import {state} from './state.js';
import {$, el} from './dom.js';
import {exact, shown} from './numbers.js';
import {post} from './api.js';
import {colours, draw, markPower, removeChart, tooltipPlugin} from './charts.js';

const speeds = [['trialMcr', 'trial at MCR'], ['trialCsr', 'trial at CSR'], ['service', 'service, calm water']];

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
  const service = match.service;
  $('engine-outcome').textContent = 'Light-running margin ' + shown(lr.achieved, 3) + ' % (target ' + exact(lr.target) +
      ' %). In service at ' + service.V.toFixed(3) + ' kn the engine gives CSR ' + service.enginePower.toFixed(0) +
      ' kW at ' + service.engineRpm.toFixed(2) + ' 1/min; the table\'s service row is the calm-water PB and Nk there.' +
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
export const logSplitsOf = (mantissas) => (u, axis, min, max) => {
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

// Every split given its plain number, none dropped by the library's own
// filter of logarithmic axes (which leaves holes that read as 0).
const plainValues = (u, splits) => splits.map((v) => (v == null ? '' : String(Math.round(v))));
export const allSplits = (u, splits) => splits;

// The match's two charts, every line and point as the match's figures
// give them: PB and PBs over the deck's speeds with the MCR and CSR lines
// and the three speeds; the load diagram, power against revolutions on
// logarithmic axes, with the engine's propeller curve and the
// light-running curve through MCR, the ship's trial curve and the points
// MCR, CSR and the trial at CSR, over the extent the figures give.
export function drawEngineCharts(match) {
  const sp = match.figures.speedPower, ld = match.figures.loadDiagram;
  const V = sp.trial.x;
  const deckTable = [V, sp.trial.y, sp.service.y, V.map(() => sp.mcr), V.map(() => sp.csr)];
  const found = [sp.trialMcr, sp.trialCsr, sp.serviceCsr];
  const pointTable = [found.map((p) => p.x), [found[0].y, null, null], [null, found[1].y, null], [null, null, found[2].y]];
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
  const mark = (p) => [[p.x], [p.y]];
  const line = (c) => [c.x, c.y];
  // The speed limit stands upright at its revolutions: drawn across the
  // plot by a hook, its legend entry a series of no points.
  const limitN = ld.speedLimit.x[0];
  const load = uPlot.join([
    [ld.engineCurve.x, ld.engineCurve.y, ld.lightCurve.y], line(ld.ship), [[limitN], [null]], line(ld.mcrLimit),
    line(ld.overload), line(ld.torque), mark(ld.mcr), mark(ld.csr), mark(ld.trialAtCsr)
  ]);
  const upright = {
    hooks: {
      draw: (u) => {
        const x = u.valToPos(limitN, 'x', true), ctx = u.ctx;
        ctx.save();
        ctx.strokeStyle = colours[3];
        ctx.setLineDash([8, 4]);
        ctx.beginPath();
        ctx.moveTo(x, u.bbox.top);
        ctx.lineTo(x, u.bbox.top + u.bbox.height);
        ctx.stroke();
        ctx.restore();
      }
    }
  };
  const limit = (label, k, dash) => ({label, stroke: colours[k], width: 1, dash, spanGaps: true, points: {show: false}});
  const marked = (label, k, size) =>
      ({label, stroke: colours[k], paths: () => null, points: {show: true, size, fill: colours[k], stroke: colours[k]}});
  const rev = ld.revolutions, power = ld.power;
  draw(
      'load', $('chart-load'), {
        // The revolutions and powers of the figure, not whole decades.
        scales: {
          x: {time: false, distr: 3, range: () => [rev.low, rev.high]},
          y: {distr: 3, range: () => [power.low, power.high]}
        },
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
          limit('speed limit', 3, [8, 4]), limit('MCR power', 4, [2, 2]), limit('110 % overload', 4, [6, 2, 2, 2]),
          limit('constant torque', 7, [4, 4]), marked('MCR', 1, 10), marked('CSR on the engine curve', 5, 10),
          marked('trial at CSR', 2, 10)
        ],
        axes: [
          {label: 'n (1/min)', splits: fineSplits, filter: allSplits, values: plainValues},
          {label: 'P (kW)', size: 70, splits: coarseSplits, filter: allSplits, values: plainValues}
        ],
        plugins: [tooltipPlugin(), upright],
        tip: (u, i) => ['n = ' + shown(load[0][i], 5) + ' 1/min'],
      },
      load);
}
