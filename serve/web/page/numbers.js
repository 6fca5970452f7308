// Numbers as the page writes them.

// A value as JavaScript writes a double, the shortest text that reads back
// to it: what the scratch file holds, exactly.
export const exact = (x) => (x === null || x === undefined ? '' : String(x));

// A value for a table or a chart's label: `digits` significant digits.
export function shown(x, digits = 5) {
  if (x === null || x === undefined || Number.isNaN(x)) return '';
  if (x === 0) return '0';
  const a = Math.abs(x);
  if (a >= 1e5 || a < 1e-3) return x.toExponential(digits - 1);
  return Number(x.toPrecision(digits)).toString();
}

// A default as the method's single-precision constant is written: the
// shortest decimal that is that binary32 number (1.025 for 1.0249999761...).
export function float32Text(x) {
  for (let p = 1; p <= 9; ++p) {
    const text = Number(x.toPrecision(p)).toString();
    if (Math.fround(Number(text)) === Math.fround(x)) return text;
  }
  return exact(x);
}
