// Numbers as the page writes them.

// A value as JavaScript writes a double, the shortest text that reads back
// to it: what the scratch file holds, exactly.
export const exact = (x) => (x === null || x === undefined ? '' : String(x));

// A value for a table or a chart's label: `digits` significant digits.
export function shown(x, digits = 5) {
  if (x === null || x === undefined || Number.isNaN(x)) return '';
  if (x === 0) return '0';
  const a = Math.abs(x);
  if (a >= 1e15 || a < 1e-3) return x.toExponential(digits - 1);
  // 126800, not 1.2680e+5: a large value's digits past the fifth as 0.
  return Number(x.toPrecision(digits)).toString();
}

// The decimals of a table's column: as many as give its largest value
// five significant figures, none for powers and forces (kW, kN), every
// value of the column then to those decimals.
//   columnDecimals([0.265, 0.26544, 0.73])  -> 4
//   columnDecimals([14, 22])                -> 3
//   columnDecimals([17604.7], 'kW')          -> 0
export function columnDecimals(values, unit = '') {
  if (unit === 'kW' || unit === 'kN') return 0;
  const largest = Math.max(0, ...values.filter((v) => Number.isFinite(v)).map((v) => Math.abs(v)));
  if (largest === 0) return 4;
  const whole = Math.floor(Math.log10(largest)) + 1;
  return Math.min(6, Math.max(0, 5 - whole));
}

// A value to so many decimals, "−" for a value that is none.
export const fixed = (x, decimals) => (Number.isFinite(x) ? x.toFixed(decimals) : '−');
