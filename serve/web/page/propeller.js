// The propeller panel: the B-series screw zevivad-propeller chooses for the
// deck (the server's answer from the same library code), its search drawn
// against D (or P/D for a given diameter), and its deck put into the form.
import {state} from './state.js';
import {$, el} from './dom.js';
import {exact, shown} from './numbers.js';
import {post} from './api.js';
import {engineOf} from './engine.js';
import {colours, draw, removeChart, tooltipPlugin} from './charts.js';

// The condition of the form, as the server's "propeller" object names it.
function requestOf() {
  const number = (id) => Number($(id).value);
  const optional = (id) => ($(id).value.trim() === '' ? undefined : Number($(id).value));
  const condition = $('propeller-condition').value;
  let request;
  if (condition === 'engine') {
    // The engine as the engine panel has it.
    request = engineOf();
  } else if (condition === 'speed-diameter') {
    request = {speed: number('propeller-speed'), diameter: number('propeller-diameter')};
  } else {
    request = {speed: number('propeller-speed'), rpm: number('propeller-rpm')};
  }
  const blades = $('propeller-blades').value.trim();
  if (blades) request.blades = blades.split(',').map(Number);
  if (condition !== 'speed-diameter') {
    request.minDiameter = optional('propeller-min-d');
    request.maxDiameter = optional('propeller-max-d');
  }
  request.kellerK = optional('propeller-keller');
  return request;
}

// Which inputs the condition takes.
function conditionChanged() {
  const condition = $('propeller-condition').value;
  for (const [id, shownFor] of [
         ['propeller-speed-row', ['speed-rpm', 'speed-diameter']], ['propeller-rpm-row', ['speed-rpm']],
         ['propeller-diameter-row', ['speed-diameter']], ['propeller-bounds-row', ['speed-rpm', 'engine']]
       ])
    $(id).hidden = !shownFor.includes(condition);
}

// The design speed preset from the deck: three quarters up its range.
export function presetPropeller() {
  const speeds = (state.result && state.result.speeds) || [];
  if (!speeds.length || $('propeller-speed').dataset.typed) return;
  $('propeller-speed').value = exact(speeds[Math.floor((speeds.length - 1) * 3 / 4)].V);
}

const columns = [
  ['Z', 'Z', 0], ['D', 'D (m)', 4], ['P', 'P (m)', 4], ['pitchRatio', 'P/D', 4], ['AEA0', 'AE/A0', 4],
  ['V', 'V (kn)', 3], ['PDk', 'PDk (kW)', 0], ['Nk', 'Nk (1/min)', 2], ['J', 'J', 4], ['etaO', 'ηO', 4],
  ['etaD', 'ηD', 4], ['w', 'w', 4], ['t', 't', 4], ['T', 'T (kN)', 0], ['kellerMin', 'Keller min', 4]
];

function showDesign(answer) {
  const table = $('table-propeller');
  table.replaceChildren();
  const head = table.createTHead().insertRow();
  head.appendChild(el('th', {scope: 'col', textContent: ''}));
  for (const [, title] of columns) head.appendChild(el('th', {scope: 'col', textContent: title}));
  const body = table.createTBody();
  for (const screw of answer.byBlades) {
    const row = body.insertRow();
    const chosen = screw.Z === answer.Z;
    row.appendChild(el('th', {scope: 'row', textContent: chosen ? 'chosen' : ''}));
    if (chosen) row.className = 'chosen';
    if (screw.feasible === false) {
      row.insertCell().textContent = String(screw.Z);
      const why = row.insertCell();
      why.colSpan = columns.length - 1;
      why.textContent = 'no screw: ' + screw.why;
      continue;
    }
    // Decimals as zevivad-propeller's text has them, one count a column.
    for (const [key, , decimals] of columns) {
      const cell = row.insertCell();
      cell.textContent = screw[key].toFixed(decimals);
      cell.title = exact(screw[key]);
    }
  }
  // The tip's clearances and the deck as written (its diagram to the
  // cards' three decimals), as zevivad-propeller says them.
  const c = answer.clearances, written = answer.asWritten;
  $('propeller-outcome').textContent = 'Z ' + answer.Z + ', D ' + answer.D.toFixed(4) + ' m, P ' + answer.P.toFixed(4) +
      ' m, AE/A0 ' + answer.AEA0.toFixed(4) + ': PDk ' + shown(answer.PDk, 5) + ' kW at ' + shown(answer.V, 5) +
      ' kn. Bound: ' + answer.bound + '.' +
      (c ? ' Tip ' + c.baseLine.toFixed(3) + ' m above the base line, ' + c.waterline.toFixed(3) +
               ' m below the waterline aft (at least ' + c.least.toFixed(3) + ' m).' : '') +
      (written ? ' Its deck as written: PDk ' + written.PDk.toFixed(1) + ' kW, Nk ' + written.Nk.toFixed(2) +
                     ' 1/min at ' + written.V.toFixed(3) + ' kn.' : '');
  $('propeller-outcome').dataset.diameter = exact(answer.D);
  $('propeller-use').hidden = false;
}

export async function runPropeller(event) {
  if (event) event.preventDefault();
  $('propeller-outcome').textContent = 'designing…';
  $('propeller-use').hidden = true;
  const response = await post('/api/propeller', {deck: state.deck, propeller: requestOf()});
  const answer = await response.json();
  if (!response.ok) {
    clearPropeller();
    $('propeller-outcome').textContent = answer.error;
    return;
  }
  state.propeller = answer;
  showDesign(answer);
  $('propeller-charts').hidden = false;
  drawSearch(answer);
}

// The chosen screw's deck into the form, run as a deck opened.
export function usePropeller(then) {
  if (!state.propeller) return;
  if (state.result && !state.result.failure) state.before = state.result;
  state.deck = state.propeller.deck;
  state.edited = true;
  then();
}

// The search: the objective against D (P/D with a given diameter) for each
// blade count over the feasible candidates, the chosen screw marked; AE/A0
// against the same axis beneath, with the series' 1.05.
export function drawSearch(answer) {
  const overPitch = answer.condition === 'speed-diameter';
  const engine = answer.condition === 'engine';
  const x = overPitch ? 'pitchRatio' : 'D';
  const xLabel = overPitch ? 'P/D' : 'D (m)';
  const yKey = engine ? 'V' : 'PDk';
  const yLabel = engine ? 'trial V at CSR (kn)' : 'PDk (kW)';
  // Beneath, Keller's blade area; for a given diameter, where the area is
  // the same for every pitch, the revolutions each pitch turns at.
  const lowerKey = overPitch ? 'Nk' : 'AEA0';
  const lowerLabel = overPitch ? 'Nk (1/min)' : 'AE/A0 (Keller)';
  $('propeller-lower-caption').textContent = overPitch ? 'Revolutions of each pitch at the given diameter'
                                                       : 'Blade area by Keller\'s criterion';
  const blades = [...new Set(answer.candidates.map((c) => c.Z))];
  // The feasible candidates alone, so that the abscissa spans what is
  // drawn, not the searched range's empty start.
  const tables = blades.map((Z) => {
    const own = answer.candidates.filter((c) => c.Z === Z && c.feasible).sort((a, b) => a[x] - b[x]);
    return [own.map((c) => c[x]), own.map((c) => c[yKey]), own.map((c) => c[lowerKey])];
  });
  const chosen = [[answer[x]], [answer[yKey]], [answer[lowerKey]]];
  const joined = uPlot.join([...tables.map((t) => [t[0], t[1]]), [chosen[0], chosen[1]]]);
  const areas = uPlot.join(
      [...tables.map((t) => [t[0], t[2].map((a, i) => (t[1][i] === null ? null : a))]), [chosen[0], chosen[2]]]);
  const line = (k, Z) => ({label: 'Z = ' + Z, stroke: colours[k % colours.length], width: 2, points: {show: false}});
  const mark = {label: 'chosen', stroke: '#000', paths: () => null, points: {show: true, size: 10, fill: '#000'}};
  const tip = (data, unit) => (u, i) => [xLabel + ' = ' + shown(data[0][i], 5),
                                         ...blades.map((Z, k) => data[k + 1][i] === null || data[k + 1][i] === undefined
                                                           ? ''
                                                           : 'Z = ' + Z + ': ' + shown(data[k + 1][i], 5) + unit)
                                             .filter((s) => s)];
  draw(
      'propellerObjective', $('chart-propeller'), {
        scales: {x: {time: false}},
        series: [{label: xLabel}, ...blades.map((Z, k) => line(k, Z)), mark],
        axes: [{label: xLabel}, {label: yLabel, size: 70}],
        plugins: [tooltipPlugin()],
        tip: tip(joined, engine ? ' kn' : ' kW'),
      },
      joined);
  draw(
      'propellerArea', $('chart-propeller-area'), {
        scales: {x: {time: false}},
        series: [{label: xLabel}, ...blades.map((Z, k) => line(k, Z)), mark],
        axes: [{label: xLabel}, {label: lowerLabel, size: 70}],
        plugins: [tooltipPlugin()],
        tip: tip(areas, ''),
      },
      areas);
  document.body.dataset.propellerDrawn = String(blades.length);
}

// A deck opened: a design of the deck before is no design of it.
export function clearPropeller() {
  state.propeller = null;
  $('table-propeller').replaceChildren();
  $('propeller-outcome').textContent = '';
  $('propeller-outcome').dataset.diameter = '';
  $('propeller-use').hidden = true;
  $('propeller-charts').hidden = true;
  removeChart('propellerObjective', $('chart-propeller'));
  removeChart('propellerArea', $('chart-propeller-area'));
}

export function initPropeller(rerun) {
  $('propeller-condition').addEventListener('change', conditionChanged);
  $('propeller-speed').addEventListener('input', (e) => (e.target.dataset.typed = 'true'));
  $('propeller-form').addEventListener('submit', runPropeller);
  $('propeller-use').addEventListener('click', () => usePropeller(rerun));
  conditionChanged();
}
