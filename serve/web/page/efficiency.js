// The efficiency panel: the ship's EEDI and EEXI as zevivad-efficiency
// gives them (the server's answer from the same library code), on the
// engine panel's MCR and revolutions, and the index figure the answer
// carries.
import {state} from './state.js';
import {$, el} from './dom.js';
import {exact, shown} from './numbers.js';
import {post} from './api.js';
import {colours, draw, removeChart, tooltipPlugin} from './charts.js';
import {allSplits, logSplitsOf} from './engine.js';

// The types, fuels and phases the catalogue names, into the form; the
// defaults selected.
export function initEfficiency(catalogue) {
  const e = catalogue.efficiency;
  const fill = (id, options, selected) => {
    $(id).replaceChildren(...options.map(([value, text]) => el('option', {value: String(value), textContent: text})));
    $(id).value = String(selected);
  };
  fill('efficiency-type', e.types.map((t) => [t.option, t.name]), e.types[0].option);
  fill('efficiency-phase', e.phases.map((p) => [p, 'phase ' + p]), e.phase);
  fill('efficiency-fuel', e.fuels.map((f) => [f.option, f.name]), e.fuel);
  $('efficiency-source').textContent = 'After ' + e.source + '.';
}

// The request's members: the form's, and the engine panel's MCR and
// revolutions (the service point); a field left empty is left out.
function shipOf() {
  const ship = {type: $('efficiency-type').value, phase: Number($('efficiency-phase').value),
                fuel: $('efficiency-fuel').value, mcr: Number($('engine-mcr').value),
                rpm: Number($('engine-rpm').value)};
  for (const [member, id] of [['dwt', 'efficiency-dwt'], ['mcrLimit', 'efficiency-limit']])
    if ($(id).value.trim() !== '') ship[member] = Number($(id).value);
  return ship;
}

function showIndices(answer) {
  const table = $('table-efficiency');
  table.replaceChildren();
  const head = table.createTHead().insertRow();
  for (const title of ['', 'Vref (kn)', 'P_ME (kW)', 'P_AE (kW)', 'attained', 'required', 'R (%)', 'margin (%)', ''])
    head.appendChild(el('th', {scope: 'col', textContent: title}));
  const body = table.createTBody();
  for (const [key, label] of [['eedi', 'EEDI'], ['eexi', 'EEXI']]) {
    const index = answer[key];
    const row = body.insertRow();
    row.appendChild(el('th', {scope: 'row', textContent: label}));
    for (const [value, decimals] of [[index.vref, 3], [index.pME, 0], [index.pAE, 0], [index.attained, 3],
                                     [index.required, 3], [index.reduction, 1], [index.margin, 2]]) {
      const cell = row.insertCell();
      cell.textContent = value === null ? '–' : value.toFixed(decimals);
      if (value !== null) cell.title = exact(value);
    }
    row.insertCell().textContent = index.required === null ? 'not required' : index.meets ? 'meets' : 'does not meet';
  }
  const said = [];
  const limit = answer.powerLimit;
  if (limit)
    said.push('The largest engine power limit that meets the EEXI: MCR_lim ' + limit.mcrLimit.toFixed(1) +
              ' kW (Vref ' + limit.vref.toFixed(3) + ' kn, EEXI ' + shown(limit.attained, 5) +
              '); the cube law\'s estimate ' + limit.cubeLaw.toFixed(1) + ' kW.');
  if (answer.minimumPower)
    said.push('Minimum propulsion power ' + answer.minimumPower.line.toFixed(1) + ' kW: MCR ' +
              (answer.minimumPower.meets ? 'meets it.' : 'lies below it.'));
  if (answer.service)
    said.push('In service at ' + answer.service.V.toFixed(3) + ' kn on CSR ' + answer.service.power.toFixed(0) +
              ' kW: fuel ' + answer.service.fuelPerDay.toFixed(2) + ' t/day, CO2 ' +
              answer.service.co2PerDay.toFixed(2) + ' t/day, ' + answer.service.co2PerNm.toFixed(1) + ' kg/nm.');
  for (const note of answer.notes) said.push('Note: ' + note + '.');
  $('efficiency-outcome').textContent = said.join(' ');
}

// The index figure as the answer gives it: the reference line, the EEDI's
// required line by phase, the EEXI's, and the ship's points, both axes
// logarithmic over the extent the figure gives.
export function drawIndexChart(figure) {
  const line = (c) => [c.x, c.y];
  const mark = (p) => [[p.x], [p.y]];
  const tables = [line(figure.reference), ...figure.eediRequired.map(line), line(figure.eexiRequired),
                  mark(figure.eedi), mark(figure.eexi)];
  if (figure.limit) tables.push(mark(figure.limit));
  const joined = uPlot.join(tables);
  // Each line and point a colour of its own, as zevivad-plot draws them:
  // the reference line black, the phases grey, teal, orange and red, the
  // EEXI purple, the attained EEDI blue, the EEXI green, the limit's olive.
  const phaseColours = [colours[6], colours[5], colours[4], colours[1]];
  const curve = (label, stroke, dash, width = 2) => ({label, stroke, width, dash, spanGaps: true,
                                                      points: {show: false}});
  const marked = (label, colour, size) =>
      ({label, stroke: colour, paths: () => null, points: {show: true, size, fill: colour, stroke: colour}});
  const series = [{label: 'DWT (t)'}, curve('reference line', '#000', [], 2)];
  for (const c of figure.eediRequired) series.push(curve('EEDI phase ' + c.phase, phaseColours[c.phase], [6, 3]));
  series.push(curve('EEXI required', colours[3], []), marked('attained EEDI', colours[0], 10),
              marked('attained EEXI', colours[2], 7));
  if (figure.limit) series.push(marked('EEXI at the power limit', colours[7], 10));
  const indexValues = (u, splits) => splits.map((v) => (v == null ? '' : String(+v.toPrecision(3))));
  const dwtValues = (u, splits) => splits.map((v) => (v == null ? '' : String(Math.round(v))));
  draw(
      'efficiency', $('chart-efficiency'), {
        scales: {
          x: {time: false, distr: 3, range: () => [figure.dwt.low, figure.dwt.high]},
          y: {distr: 3, range: () => [figure.index.low, figure.index.high]}
        },
        series,
        axes: [
          {label: 'DWT (t)', splits: logSplitsOf([1, 1.5, 2, 3, 5, 7]), filter: allSplits, values: dwtValues},
          {label: 'index (g CO2 / t nm)', size: 60, splits: logSplitsOf([1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 7, 8, 9]),
           filter: allSplits, values: indexValues}
        ],
        plugins: [tooltipPlugin()],
        tip: (u, i) => ['DWT = ' + shown(joined[0][i], 5) + ' t'],
      },
      joined);
}

export async function runEfficiency(event) {
  if (event) event.preventDefault();
  $('efficiency-outcome').textContent = 'computing…';
  const response = await post('/api/efficiency', {deck: state.deck, efficiency: shipOf()});
  const answer = await response.json();
  if (!response.ok) {
    $('table-efficiency').replaceChildren();
    $('efficiency-outcome').textContent = answer.error;
    state.efficiency = null;
    removeChart('efficiency', $('chart-efficiency'));
    return;
  }
  state.efficiency = answer;
  showIndices(answer);
  drawIndexChart(answer.figure);
}
