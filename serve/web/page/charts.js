// The three charts of a run (uPlot, the page's global from its own
// script): power and revolutions, the resistance coefficients stacked to
// CT, the open-water diagram at full scale. Tooltips give every value as
// ZEVIVAD.TMP holds it.
import {state} from './state.js';
import {$, el, escape} from './dom.js';
import {shown} from './numbers.js';

// Told when the power chart has been drawn (the page's timing of a change).
let chartDrawn = () => {};
export function onPowerDrawn(hook) {
  chartDrawn = hook;
}

// The speeds of the engine match on the power chart: [{V, label}], each a
// dashed vertical line with its label; none when there is no match.
let powerMarks = [];
export function markPower(marks) {
  powerMarks = marks;
  document.body.dataset.powerMarks = String(marks.length);
  if (charts.power) charts.power.redraw(false);
}

function drawMarks(u) {
  const ctx = u.ctx;
  ctx.save();
  ctx.setLineDash([5, 4]);
  ctx.lineWidth = devicePixelRatio;
  ctx.font = 11 * devicePixelRatio + 'px sans-serif';
  powerMarks.forEach((m, k) => {
    const x = u.valToPos(m.V, 'x', true);
    if (!(x >= u.bbox.left && x <= u.bbox.left + u.bbox.width)) return;
    ctx.strokeStyle = ctx.fillStyle = colours[5 + k];
    ctx.beginPath();
    ctx.moveTo(x, u.bbox.top);
    ctx.lineTo(x, u.bbox.top + u.bbox.height);
    ctx.stroke();
    // Left of its line, where the curves are low, one row a speed.
    ctx.textAlign = 'right';
    ctx.fillText(m.label, x - 3 * devicePixelRatio, u.bbox.top + (12 + 14 * k) * devicePixelRatio);
  });
  ctx.restore();
}

export const colours = ['#1f5fa8', '#c0392b', '#2e8b57', '#8e44ad', '#d35400', '#16a085', '#7f8c8d', '#b7950b'];
const pastels = ['#b9cfe9', '#efc1bc', '#bfe0cb', '#dcc6e6', '#f5cfb0', '#b5e3da', '#d9dcdd', '#eadba8'];
export const charts = {};

// A tooltip at the cursor: each series' value at the point, as the scratch
// file holds it (raw, when the chart draws something else of it).
export function tooltipPlugin() {
  let tip;
  return {
    hooks: {
      init: (u) => {
        tip = el('div', {className: 'chart-tip', hidden: true, attributes: {role: 'tooltip'}});
        u.over.appendChild(tip);
      },
      setCursor: (u) => {
        const i = u.cursor.idx;
        if (i === null || i === undefined) {
          tip.hidden = true;
          return;
        }
        const lines = u.tip ? u.tip(u, i) : [];
        if (!lines.length) {
          tip.hidden = true;
          return;
        }
        tip.innerHTML = lines.map(escape).join('<br>');
        tip.hidden = false;
        const left = Math.min(u.cursor.left + 12, u.over.clientWidth - tip.offsetWidth - 4);
        tip.style.left = Math.max(0, left) + 'px';
        tip.style.top = Math.max(0, (u.cursor.top || 0) - tip.offsetHeight - 8) + 'px';
      },
    },
  };
}

export function chartSize(box) {
  return {width: Math.max(320, box.clientWidth), height: box.classList.contains('short') ? 170 : 260};
}

// A chart taken away, its box left empty (or holding the nodes given).
export function removeChart(name, box, ...nodes) {
  if (charts[name]) charts[name].destroy();
  delete charts[name];
  box.replaceChildren(...nodes);
}

// A chart made once and given new data while its series stay the same
// (the same labels); made anew when they change or the page is resized.
export function draw(name, box, options, data) {
  // Nothing to draw (a deck that ends before its speeds): no frame with
  // the axes of the deck before.
  if (!data[0].length) {
    removeChart(name, box, el('p', {className: 'chart-empty', textContent: 'No speeds to draw.'}));
    if (name === 'power') chartDrawn();
    return;
  }
  const size = chartSize(box);
  const shape = JSON.stringify(options.series.map((s) => s.label)) + size.width;
  const chart = charts[name];
  if (chart && chart.shape === shape) {
    chart.tip = options.tip;
    chart.setData(data);
    return;
  }
  if (chart) chart.destroy();
  box.replaceChildren();
  options = Object.assign(size, options);
  options.legend = {live: false};
  const made = new uPlot(options, data, box);
  made.shape = shape;
  made.tip = options.tip;
  charts[name] = made;
}

// The charts of a run's answer.
export function renderCharts(result) {
  const speeds = result.speeds || [];
  const V = speeds.map((s) => s.V);
  powerChart(speeds, V);
  resistanceChart(speeds, V);
  openWaterChart(result.fits || {points: []}, speeds);
}

// Power above, revolutions in a panel of their own below on the same
// speeds, so that neither hides the other; each line's style named in its
// legend entry.
function powerChart(speeds, V) {
  const powers = [['PE', 'solid', undefined], ['PD', 'dashed', [8, 4]], ['PDk', 'dotted', [2, 3]]];
  const digits = (x) => shown(x, 5);
  draw(
      'power', $('chart-power'), {
        scales: {x: {time: false}},
        series: [{label: 'V (kn)'}].concat(powers.map(([s, style, dash], k) => ({
                                                        label: s + ' (kW), ' + style,
                                                        stroke: colours[k],
                                                        width: s === 'PDk' ? 3 : 2,
                                                        dash,
                                                        points: {show: true, size: 5},
                                                        value: (u, v) => digits(v),
                                                      }))),
        axes: [{label: 'V (kn)'}, {label: 'power (kW)', size: 70}],
        hooks: {draw: [(u) => drawMarks(u), () => chartDrawn()]},
        plugins: [tooltipPlugin()],
        tip: (u, i) => ['V = ' + digits(V[i]) + ' kn'].concat(
            powers.map(([s]) => s + ' = ' + digits(speeds[i][s]) + ' kW')),
      },
      [V].concat(powers.map(([s]) => speeds.map((x) => x[s]))));
  const revolutions = [['N', 'dashed', [8, 4]], ['Nk', 'solid', undefined]];
  draw(
      'revolutions', $('chart-revolutions'), {
        scales: {x: {time: false}},
        series: [{label: 'V (kn)'}].concat(revolutions.map(([s, style, dash], k) => ({
                                                             label: s + ' (1/min), ' + style,
                                                             stroke: colours[3 + k],
                                                             width: 2,
                                                             dash,
                                                             points: {show: true, size: 5},
                                                             value: (u, v) => digits(v),
                                                           }))),
        axes: [{label: 'V (kn)'}, {label: 'n (1/min)', size: 70}],
        plugins: [tooltipPlugin()],
        tip: (u, i) => ['V = ' + digits(V[i]) + ' kn'].concat(
            revolutions.map(([s]) => s + ' = ' + digits(speeds[i][s]) + ' 1/min')),
      },
      [V].concat(revolutions.map(([s]) => speeds.map((x) => x[s]))));
}

function resistanceChart(speeds, V) {
  const present = (symbol) => speeds.some((s) => s[symbol] !== 0);
  // The resistance coefficients, stacked: each band one component, the
  // top line CT. The sums are for the picture only; the tooltip gives
  // the components themselves.
  const parts = ['CF', 'CPV', 'CA', 'CW', 'CPB', 'CPT', 'CAPP'].filter(present);
  // As the tables show them (times 1000), by the catalogue's scale.
  const scale = state.results.find((r) => r.name === 'CT').shownScale;
  const sums = [];
  let running = speeds.map(() => 0);
  for (const p of parts) {
    running = running.map((r, i) => r + speeds[i][p] * scale);
    sums.push(running);
  }
  const order = parts.map((p, k) => k).reverse();  // the highest band first, the lower painted over it
  draw(
      'resistance', $('chart-resistance'), {
        scales: {x: {time: false}, y: {range: (u, min, max) => [0, max * 1.05]}},
        series: [{label: 'V (kn)'}].concat(
            order.map((k) => ({
                        label: parts[k],
                        stroke: colours[k],
                        fill: pastels[k],
                        width: 1,
                        points: {show: false},
                        value: (u, v, si, i) => (i === null ? '' : shown(speeds[i][parts[k]] * scale, 5)),
                      }))),
        axes: [{label: 'V (kn)'}, {label: 'C × ' + scale, size: 60}],
        plugins: [tooltipPlugin()],
        tip: (u, i) => ['V = ' + shown(V[i], 5) + ' kn', 'CT × ' + scale + ' = ' + shown(speeds[i].CT * scale, 5)].concat(
            parts.map((p) => p + ' × ' + scale + ' = ' + shown(speeds[i][p] * scale, 5))),
      },
      [V].concat(order.map((k) => sums[k])));
}

// Each operating point's speed beside it, where it leaves room: the first
// and the last speed, and between them any point far enough from those
// labelled (the points of a range crowd where J changes little).
function labelSpeeds(u, operating) {
  const ctx = u.ctx;
  ctx.save();
  ctx.font = 10 * devicePixelRatio + 'px sans-serif';
  ctx.fillStyle = colours[4];
  ctx.textAlign = 'left';
  const bySpeed = [...operating].sort((a, b) => a[3].V - b[3].V);
  const last = bySpeed.length - 1;
  const order = last > 0 ? [0, last, ...bySpeed.slice(1, -1).map((_, k) => k + 1)] : bySpeed.map((_, k) => k);
  const boxes = [];
  const r = devicePixelRatio;
  for (const k of order) {
    const [J, KT, , s] = bySpeed[k];
    const x = u.valToPos(J, 'x', true), y = u.valToPos(KT, 'y', true);
    const text = shown(s.V, 4) + ' kn';
    const width = ctx.measureText(text).width;
    // The highest speed above and left of its point, the others below
    // and right, so that the two ends of a crowded range both show.
    const above = k === last && last > 0;
    const x0 = above ? x - 4 * r - width : x + 4 * r, y0 = above ? y - 16 * r : y + 4 * r;
    const box = [x0, y0, x0 + width, y0 + 12 * r];
    if (boxes.some((b) => b[0] < box[2] && box[0] < b[2] && b[1] < box[3] && box[1] < b[3])) continue;
    boxes.push(box);
    ctx.fillText(text, x0, y0 + 10 * r);
  }
  ctx.restore();
}

function openWaterChart(fits, speeds) {
  // The open-water diagram: measured points, the full-scale values at
  // the points' Jo, and the operating point of each speed.
  const diagram = fits.points.map((p) => [p.Jo, p.KTm, p.KQm10, p.etaOm, p.KT, p.KQ10, p.etaO]);
  diagram.sort((a, b) => a[0] - b[0]);
  const operating = speeds.map((s) => [s.J, s.KT, s.KQ * 10, s]).sort((a, b) => a[0] - b[0]);
  const tableA = [diagram.map((r) => r[0])].concat([1, 2, 3, 4, 5, 6].map((c) => diagram.map((r) => r[c])));
  const tableB = [operating.map((r) => r[0]), operating.map((r) => r[1]), operating.map((r) => r[2])];
  const joined = uPlot.join([tableA, tableB]);
  const point = (colour) => ({show: true, size: 7, stroke: colours[colour], fill: '#fff'});
  const xs = joined[0];
  const diagramAt = new Map(diagram.map((r) => [r[0], r]));
  const operatingAt = new Map(operating.map((r) => [r[0], r[3]]));
  draw(
      'openwater', $('chart-openwater'), {
        scales: {x: {time: false}},
        series: [
          {label: 'J'},
          {label: 'KTm', stroke: colours[0], paths: () => null, points: point(0)},
          {label: '10KQm', stroke: colours[1], paths: () => null, points: point(1)},
          {label: 'ηOm', stroke: colours[2], paths: () => null, points: point(2)},
          {label: 'KT', stroke: colours[0], width: 2, spanGaps: true, points: {show: false}},
          {label: '10KQ', stroke: colours[1], width: 2, spanGaps: true, points: {show: false}},
          {label: 'ηO', stroke: colours[2], width: 2, spanGaps: true, points: {show: false}},
          {label: 'KT at V', stroke: colours[4], paths: () => null, points: {show: true, size: 6, fill: colours[4]}},
          {label: '10KQ at V', stroke: colours[3], paths: () => null, points: {show: true, size: 6, fill: colours[3]}},
        ],
        axes: [{label: 'J'}, {label: 'KT, 10KQ, ηO'}],
        hooks: {draw: [(u) => labelSpeeds(u, operating)]},
        plugins: [tooltipPlugin()],
        tip: (u, i) => {
          const x = xs[i];
          const lines = [];
          const d = diagramAt.get(x);
          if (d)
            lines.push(
                'Jo = ' + shown(x, 5), 'KTm = ' + shown(d[1], 5), '10KQm = ' + shown(d[2], 5), 'KT = ' + shown(d[4], 5),
                '10KQ = ' + shown(d[5], 5), 'ηO = ' + shown(d[6], 5));
          const s = operatingAt.get(x);
          if (s)
            lines.push(
                'V = ' + shown(s.V, 5) + ' kn', 'J = ' + shown(s.J, 5), 'KT = ' + shown(s.KT, 5),
                '10KQ = ' + shown(s.KQ * 10, 5));
          return lines;
        },
      },
      joined);
}
