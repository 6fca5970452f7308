// The deck as a form: one labelled input per field of K1 to K6, IJ and a
// table of the diagram's points of K7 to K9 (as many as the catalogue
// has), each field where the catalogue puts it.
import {state} from './state.js';
import {$, el} from './dom.js';
import {shown} from './numbers.js';

const cardTitles = {
  K1: 'titles',
  K2: 'water and speeds',
  K3: 'main dimensions',
  K4: 'hull form',
  K5: 'appendages and bow thruster',
  K6: 'propeller',
};

// A default as the card means it, in the unit it is typed in: 0.15 mm,
// 1.1907 (1e-6 m2/s), as the catalogue writes its constant.
function defaultText(field) {
  return field.defaultText + (field.unit === '-' ? '' : ' ' + field.unit);
}

function blankText(field) {
  switch (field.notPositive) {
    case 'default':
      return 'blank or 0: ' + defaultText(field);
    case 'estimated':
      return 'blank or 0: estimated by the method';
    case 'computed':
      return 'blank or 0: computed by the method';
    default:
      return field.edit.startsWith('A') ? 'text' : 'used as read';
  }
}

export function fieldId(symbol) {
  return 'field-' + symbol.replace(/[^A-Za-z0-9]/g, (c) => '_' + c.charCodeAt(0));
}

const columnsOf = (field) => field.card + ' ' + field.first + '–' + field.last;

// The diagram cards K7 to K9: IJ, then a table of the points, Jo, KTm
// and 10 KQm of each in a row, every input labelled by its field.
function buildDiagram(form, changed) {
  const set = el('fieldset', {}, el('legend', {textContent: 'K7 to K9 · open-water diagram of the model'}));
  form.appendChild(set);
  const table = el('table', {className: 'diagram'});
  table.createCaption().textContent = 'The first IJ points are read; ' +
      'Jo K7 F6.3 from column 3, KTm K8 and 10 KQm K9 F8.3 then F6.3.';
  const head = table.createTHead().insertRow();
  for (const title of ['point', 'Jo', 'KTm', '10 KQm']) head.appendChild(el('th', {scope: 'col', textContent: title}));
  const body = table.createTBody();
  const byName = new Map(state.catalogue.map((f) => [f.name, f]));
  for (let i = 1; i <= state.points; ++i) {
    const row = body.insertRow();
    row.appendChild(el('th', {scope: 'row', textContent: String(i)}));
    for (const name of ['Jo', 'KTm', 'KQm10']) {
      const field = byName.get(name + '(' + i + ')');
      const id = fieldId(field.name);
      const input = el('input', {
        id,
        className: 'number',
        size: 6,
        maxLength: field.last - field.first + 1,
        spellcheck: false,
        title: field.name + ' · ' + columnsOf(field) + ' ' + field.edit,
        attributes: {'aria-describedby': id + '-finding'},
      });
      input.addEventListener('input', () => changed(field.name, input.value));
      const cell = row.insertCell();
      cell.className = 'field diagram-point';
      cell.dataset.symbol = field.name;
      cell.append(
          el('label', {
            htmlFor: id,
            className: 'visually-hidden',
            textContent: field.name + ', ' + field.meaning + ', ' + columnsOf(field)
          }),
          input, el('span', {className: 'field-finding', id: id + '-finding'}));
    }
  }
  set.appendChild(table);
  return set;
}

// One field as a row of the form: its label, input, hint, used value and
// finding.
function fieldRow(field, changed) {
  const id = fieldId(field.name);
  const width = field.last - field.first + 1;
  const input = el('input', {
    id,
    name: field.name,
    className: field.edit.startsWith('A') ? 'text' : 'number',
    maxLength: width,
    size: Math.min(30, width),
    spellcheck: false,
    attributes: {'aria-describedby': id + '-hint ' + id + '-used ' + id + '-finding'},
  });
  input.addEventListener('input', () => changed(field.name, input.value));
  const unit = field.unit === '-' ? '' : field.unit + ' · ';
  return el(
      'div', {className: 'field', dataset: {symbol: field.name}},
      el('label', {htmlFor: id}, el('span', {className: 'symbol', textContent: field.name}),
         el('span', {className: 'meaning', textContent: field.meaning})),
      input, el('span', {
        className: 'hint',
        id: id + '-hint',
        textContent: unit + columnsOf(field) + ' ' + field.edit + ' · ' + blankText(field)
      }),
      el('span', {className: 'used', id: id + '-used'}), el('span', {className: 'field-finding', id: id + '-finding'}));
}

// The form of the catalogue's fields; changed(name, characters) is told of
// every keystroke.
export function buildForm(changed) {
  const form = $('deck-form');
  form.replaceChildren();
  const cards = {};
  for (const field of state.catalogue) {
    if (field.name === 'IJ') {
      cards.K7 = buildDiagram(form, changed);
      cards.K7.insertBefore(fieldRow(field, changed), cards.K7.querySelector('table'));
      continue;
    }
    if (field.point !== null || !(field.card in cardTitles)) continue;
    if (!cards[field.card]) {
      cards[field.card] = el('fieldset', {}, el('legend', {textContent: field.card + ' · ' + cardTitles[field.card]}));
      form.appendChild(cards[field.card]);
    }
    cards[field.card].appendChild(fieldRow(field, changed));
  }
}

// The inputs show the characters of each field as the deck holds them;
// while typing, the field typed into keeps what is typed.
export function fillForm(result, typing) {
  const keeps = (input) => typing && document.activeElement === input;
  const read = new Set(((result && result.fields) || []).map((f) => f.name));
  // A diagram point the deck does not read (beyond IJ) shows nothing.
  for (const cell of document.querySelectorAll('#deck-form .diagram-point')) {
    const input = cell.querySelector('input');
    if (!read.has(cell.dataset.symbol) && !keeps(input)) input.value = '';
  }
  for (const f of (result && result.fields) || []) {
    const input = $(fieldId(f.name));
    if (!input) continue;
    if (!keeps(input)) input.value = f.text.trim();
    const used = $(fieldId(f.name) + '-used');
    if (!used) continue;
    if (f.used === null || f.used === undefined) {
      used.textContent = '';
      continue;
    }
    // As typed, in the unit of the card (0.15 mm, 1.1907 1e-6 m2/s), five
    // significant figures at most; a default as its constant is written.
    const field = state.catalogue.find((c) => c.name === f.name);
    const perUsed = (field && field.typedPerUsed) || 1;
    const unit = field && field.unit !== '-' ? ' ' + field.unit : '';
    const value = f.origin === 'default' ? field.defaultText : shown(f.used * perUsed, 5);
    used.textContent = 'used ' + value + unit + (f.origin === 'typed' ? '' : ' (' + f.origin + ')');
    used.title = 'used ' + f.used + (f.usedUnit === '-' ? '' : ' ' + f.usedUnit);
  }
}
