// A study of the deck over one or two parameters, run by zevivad-sweep
// through the server and ranked there: a line, or a heat map with the best
// variant outlined; the best deck and the study's CSV to download.
import {state, deckStem} from './state.js';
import {$, el, download} from './dom.js';
import {exact, shown} from './numbers.js';
import {post, postJson} from './api.js';
import {charts, colours, chartSize, removeChart, tooltipPlugin} from './charts.js';

export function buildStudy() {
  const fields = state.catalogue.filter((f) => f.study).map((f) => f.name);
  const names = fields.concat(state.scales.map((s) => s.name));
  for (const id of ['study-p1', 'study-p2']) {
    const select = $(id);
    for (const n of names) select.appendChild(el('option', {value: n, textContent: n}));
  }
  $('study-p1').value = 'B';
  // The quantities of a speed, in the scratch file's order.
  for (const {name, unit} of state.results.filter((r) => r.name !== 'V'))
    $('study-qty')
        .appendChild(el('option', {value: name, textContent: name + (unit === '-' ? '' : ' (' + unit + ')')}));
  $('study-qty').value = 'PDk';
}

// The study preset from the deck loaded: its breadth 5 % either side in
// ten steps, at its middle speed.
export function presetStudy() {
  const B = ((state.result && state.result.fields) || []).find((f) => f.name === 'B');
  const speeds = (state.result && state.result.speeds) || [];
  if (B && Number.isFinite(B.used) && B.used > 0) {
    const step = Number((B.used / 100).toPrecision(2));
    const low = Number((B.used * 0.95).toFixed(2)), high = Number((B.used * 1.05).toFixed(2));
    $('study-p1').value = 'B';
    $('study-v1').value = low + ':' + high + ':' + step;
    $('study-v2').value = '';
    $('study-p2').value = '';
  }
  if (speeds.length) $('study-speed').value = String(speeds[Math.floor((speeds.length - 1) / 2)].V);
}

// A parameter with its unit, as the catalogue has it: "B (m)", "PD".
function withUnit(name) {
  const field = state.catalogue.find((f) => f.name === name);
  return field && field.unit !== '-' ? name + ' (' + field.unit + ')' : name;
}

function parseCsv(text) {
  const lines = text.split('\n').filter((l) => l.length);
  const header = lines.shift().split(',');
  return {header, rows: lines.map((l) => l.split(','))};
}

// The study's variants as the table lists them, each with its parameters'
// values and its value at the speed, and the best variant, as the
// server's ranking gives them: the ranking is the library's
// (zevivad-sweep --best's rules), not the page's. Columns are found by the
// header's names: variant, the parameters', status, warnings.
function rankedStudy(table, parameters, ranking) {
  const column = (name) => table.header.indexOf(name);
  const [variant, status, warnings] = ['variant', 'status', 'warnings'].map(column);
  const values = new Map(ranking.each.map((e) => [e.variant, e.value]));
  const variants = new Map();
  for (const cells of table.rows) {
    const v = Number(cells[variant]);
    if (!variants.has(v))
      variants.set(v, {
        variant: v,
        status: cells[status],
        warnings: cells[warnings],
        values: parameters.map((p) => [p, cells[column(p)]]),
        value: values.get(v) ?? null
      });
  }
  const best = ranking.best ? {...variants.get(ranking.best.variant), value: ranking.best.value} : null;
  return {variants: [...variants.values()], best, notOk: ranking.notOk, warned: ranking.warned};
}

// The answer of /api/sweep with "rank": the table, then its ranking as a
// last line "#rank {...}".
function splitRanking(text) {
  const at = text.startsWith('#rank ') ? 0 : text.lastIndexOf('\n#rank ') + 1;
  return {csv: text.slice(0, at), ranking: JSON.parse(text.slice(at + '#rank '.length))};
}

export async function runStudy(event) {
  event.preventDefault();
  const params = [$('study-p1').value + '=' + $('study-v1').value.trim()];
  if ($('study-p2').value && $('study-v2').value.trim())
    params.push($('study-p2').value + '=' + $('study-v2').value.trim());
  const quantity = $('study-qty').value;
  const knots = Number($('study-speed').value);
  const greatest = $('study-sense').value === 'greatest';
  const body = {deck: state.deck, params, rank: (greatest ? 'max:' : '') + quantity + '@' + knots};
  if ($('study-bseries').checked) body.diagram = 'bseries';
  $('study-outcome').textContent = 'running…';
  $('study-warning').hidden = true;
  $('study-actions').hidden = true;
  const response = await post('/api/sweep', body);
  if (!response.ok) {
    const json = await response.json();
    $('study-outcome').textContent = json.error;
    // No chart of a study before, which may be of another deck.
    state.study = null;
    drawStudy({variants: [], best: null}, quantity, '', 0, '');
    return;
  }
  const {csv, ranking} = splitRanking(await response.text());
  const table = parseCsv(csv);
  const ranked = rankedStudy(table, params.map((p) => p.slice(0, p.indexOf('='))), ranking);
  state.study = {csv, table, ranked, params, body};
  const unit = state.result.units[quantity] === '-' ? '' : ' ' + state.result.units[quantity];
  state.study.unitLabel = unit ? ' (' + unit.trim() + ')' : '';
  let text = ranked.variants.length + ' variants. ';
  if (ranked.best) {
    text += (greatest ? 'greatest ' : 'least ') + quantity + ' at ' + knots + ' kn: variant ' + ranked.best.variant +
        ' (' + ranking.best.values + '), ' + shown(ranked.best.value, 5) + unit + '.';
  } else {
    text += 'No variant that ran through without a warning has ' + quantity + ' at ' + knots + ' kn.';
  }
  if (ranked.notOk + ranked.warned) {
    text += ' Passed over ' + (ranked.notOk + ranked.warned) + ': ' + ranked.notOk + ' not ok, ' + ranked.warned +
        ' with warnings.';
    // Why the variants that are not ok are not: their statuses, counted.
    const statuses = new Map();
    for (const v of ranked.variants)
      if (v.status !== 'ok') statuses.set(v.status, (statuses.get(v.status) || 0) + 1);
    if (statuses.size) text += ' Not ok: ' + [...statuses].map(([status, n]) => n + ' ' + status).join(', ') + '.';
  }
  $('study-outcome').textContent = text;
  // What the table means, as the sweep's summary ends with it.
  // The sweep's warning, and the library's notes of where the best lies.
  const said = (ranking.warning ? ['Warning: ' + ranking.warning + '.'] : [])
                   .concat((ranking.notes || []).map((note) => 'Note: ' + note + '.'));
  $('study-warning').textContent = said.join(' ');
  $('study-warning').hidden = !said.length;
  $('study-outcome').dataset.bestVariant = ranked.best ? String(ranked.best.variant) : '';
  $('study-actions').hidden = false;
  $('study-best-deck').disabled = !ranked.best;
  drawStudy(ranked, quantity, unit, params.length, state.study.unitLabel);
  // The study's outcome and chart in view once drawn.
  $('study-outcome').scrollIntoView({block: 'start'});
}

function drawStudy(ranked, quantity, unit, dimensions, unitLabel) {
  $('study-heatmap').replaceChildren();
  $('study-key').hidden = true;
  removeChart('study', $('study-chart'));
  const best = ranked.best;
  if (!dimensions) return;
  if (dimensions === 1) lineOfStudy(ranked, quantity, unit, unitLabel, best);
  else heatMapOfStudy(ranked, quantity, unit, unitLabel, best);
}

// One parameter: a line of the variants' values, the warned ones marked
// but not ranked, the best one marked.
function lineOfStudy(ranked, quantity, unit, unitLabel, best) {
  const xs = ranked.variants.map((v) => Number(v.values[0][1]));
  const ys = ranked.variants.map((v) => (v.status === 'ok' ? v.value : null));
  // A variant whose deck the check warns about is shown, but not ranked.
  const warned = ranked.variants.map((v) => (v.status === 'ok' && v.warnings ? v.value : null));
  const marks = ranked.variants.map((v) => (best && v.variant === best.variant ? v.value : null));
  const name = ranked.variants.length ? ranked.variants[0].values[0][0] : '';
  const box = $('study-chart');
  const tip = (u, i) => {
    const v = ranked.variants[i];
    return [
      'variant ' + v.variant + ' (' + v.status + (v.warnings ? ', ' + v.warnings : '') + ')',
      withUnit(name) + ' = ' + v.values[0][1], quantity + ' = ' + shown(v.value, 5) + unit
    ];
  };
  charts.study =
      new uPlot(
          Object.assign(chartSize(box), {
            scales: {x: {time: false}},
            series: [
              {label: withUnit(name)}, {
                label: quantity + unitLabel,
                stroke: colours[0],
                width: 2,
                points: {show: true, size: 5},
                value: (u, v) => shown(v, 5)
              },
              {
                label: 'with warnings (not ranked)',
                stroke: colours[4],
                paths: () => null,
                points: {show: true, size: 9, fill: '#fff'}
              },
              {label: 'best', stroke: colours[1], paths: () => null, points: {show: true, size: 11, fill: colours[1]}}
            ],
            axes: [{label: withUnit(name)}, {label: quantity + unitLabel, size: 70}],
            legend: {live: false},
            plugins: [tooltipPlugin()],
          }),
          [xs, ys, warned, marks], box);
  charts.study.tip = tip;
}

// Two parameters: a heat map, one cell a variant, its colour the value.
function heatMapOfStudy(ranked, quantity, unit, unitLabel, best) {
  const rowsOf = [...new Set(ranked.variants.map((v) => v.values[0][1]))];
  const columnsOf = [...new Set(ranked.variants.map((v) => v.values[1][1]))];
  const values = ranked.variants.filter((v) => v.status === 'ok' && v.value !== null).map((v) => v.value);
  const low = Math.min(...values), high = Math.max(...values);
  const table = el('table', {className: 'heatmap'});
  const caption = table.createCaption();
  caption.textContent = quantity + unitLabel + ' by ' + withUnit(ranked.variants[0].values[0][0]) + ' (rows) and ' +
      withUnit(ranked.variants[0].values[1][0]) + ' (columns); the best variant outlined';
  const head = table.createTHead().insertRow();
  head.appendChild(document.createElement('th'));
  for (const c of columnsOf) head.appendChild(el('th', {scope: 'col', textContent: c}));
  const body = table.createTBody();
  for (const r of rowsOf) {
    const row = body.insertRow();
    row.appendChild(el('th', {scope: 'row', textContent: r}));
    for (const c of columnsOf) {
      const v = ranked.variants.find((x) => x.values[0][1] === r && x.values[1][1] === c);
      const cell = row.insertCell();
      if (!v || v.status !== 'ok' || v.value === null) {
        cell.textContent = v ? v.status : '';
        cell.className = 'absent';
        continue;
      }
      cell.style.background = colourOf(high > low ? (v.value - low) / (high - low) : 0.5);
      cell.textContent = shown(v.value, 5);
      cell.title = 'variant ' + v.variant + ': ' + quantity + ' = ' + exact(v.value) + unit +
          (v.warnings ? ' (warnings: ' + v.warnings + ')' : '');
      if (v.warnings) cell.classList.add('warned');
      if (best && v.variant === best.variant) cell.classList.add('best');
    }
  }
  $('study-heatmap').appendChild(table);
  // The colour key: the least to the greatest value.
  const key = $('study-key');
  key.replaceChildren(
      el('span', {textContent: shown(low, 5) + unit}),
      ...[0, 0.25, 0.5, 0.75, 1].map((f) => el('span', {className: 'swatch', style: 'background:' + colourOf(f)})),
      el('span', {textContent: shown(high, 5) + unit}));
  key.setAttribute('aria-label', 'colour key: ' + quantity + ' from ' + shown(low, 5) + ' to ' + shown(high, 5) + unit);
  key.hidden = false;
}

// A value's colour, from its place f between the least (0, blue) and the
// greatest (1, red).
const colourOf = (f) => 'hsl(' + (220 - 220 * f) + ', 70%, ' + (82 - 22 * Math.abs(f - 0.5)) + '%)';

export async function bestDeck() {
  const s = state.study;
  if (!s || !s.ranked.best) return;
  const answer = await postJson('/api/variant', Object.assign({}, s.body, {variant: s.ranked.best.variant}));
  // The variant's bytes in the deck's encoding, as the server writes them.
  const response = await post('/api/file', {deck: answer.deck, file: 'deck'});
  download(deckStem() + '-best.dat', await response.blob());
}
