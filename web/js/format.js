// Number texts written on the page (the back end formats everything it sends;
// the page formats only what it recomputes itself). Fixed point is correctly
// rounded on the exact binary value, exact ties to even, like the back end.

function roundDigits(abs, nd) {
  // The exact decimal expansion, far enough to tell a true tie from a near one.
  const exact = abs.toFixed(Math.min(nd + 30, 100));
  const dot = exact.indexOf('.');
  const intPart = exact.slice(0, dot);
  const frac = exact.slice(dot + 1);
  const kept = intPart + frac.slice(0, nd);
  const rest = frac.slice(nd);
  let up = false;
  if (rest[0] > '5') up = true;
  else if (rest[0] === '5') {
    if (/[1-9]/.test(rest.slice(1))) up = true;
    else up = Number(kept[kept.length - 1]) % 2 === 1;
  }
  let digits = kept;
  if (up) {
    const arr = digits.split('');
    let i = arr.length - 1;
    while (i >= 0) {
      if (arr[i] === '9') { arr[i] = '0'; i -= 1; } else { arr[i] = String(Number(arr[i]) + 1); break; }
    }
    if (i < 0) arr.unshift('1');
    digits = arr.join('');
  }
  const cut = digits.length - nd;
  return { int: digits.slice(0, cut) || '0', frac: digits.slice(cut) };
}

function group(intText) {
  return intText.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

// x with thousands separators and nd decimals; "—" for a missing or non-finite value.
export function fmtNum(x, nd = 2) {
  if (x === null || x === undefined || typeof x !== 'number' || !Number.isFinite(x)) return '—';
  if (Math.abs(x) >= 1e21) return String(x);
  const { int, frac } = roundDigits(Math.abs(x), nd);
  const zero = /^0*$/.test(int + frac);
  const sign = x < 0 && !zero ? '-' : '';
  return sign + group(int) + (nd > 0 ? '.' + frac : '');
}

// Labels of evenly spaced values (the middles of histogram bins): at least
// `nd` decimals, and as many more as it takes for neighbours to differ.
export function distinctLabels(values, nd = 0) {
  const step = values.length > 1 ? Math.abs(values[1] - values[0]) : 0;
  let digits = nd;
  if (step > 0 && Number.isFinite(step)) digits = Math.max(digits, Math.ceil(-Math.log10(step) - 1e-9));
  digits = Math.max(0, Math.min(digits, 15));
  for (;;) {
    const labels = values.map((v) => fmtNum(v, digits));
    if (digits >= 15 || new Set(labels).size === labels.length) return labels;
    digits += 1;
  }
}

export function fmtPct(x, nd = 2) {
  if (x === null || x === undefined || typeof x !== 'number' || !Number.isFinite(x)) return '—';
  return fmtNum(x * 100, nd) + '%';
}

// Six significant digits in general notation, as the form texts are written.
export function fmtGeneral(x) {
  if (!Number.isFinite(x)) return '';
  if (x === 0) return '0';
  const [mantText, expText] = x.toExponential(5).split('e');
  const exp = Number(expText);
  const trim = (t) => (t.includes('.') ? t.replace(/0+$/, '').replace(/\.$/, '') : t);
  if (exp < -4 || exp > 5) {
    const sign = exp < 0 ? '-' : '+';
    return trim(mantText) + 'e' + sign + String(Math.abs(exp)).padStart(2, '0');
  }
  return trim(x.toFixed(Math.max(0, 5 - exp)));
}

// A form text that the back end reads as a number: plain decimals with an
// optional fraction and exponent.
export function isNumberText(text) {
  return /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(String(text).trim());
}

// A number as typed into the form, in the plain form the back end reads, or
// null when it is no number: full-width digits and signs become ASCII,
// surrounding blanks go, comma thousands separators go when they group the
// integer part by threes, and in a percent field a trailing "%" goes. The back
// end accepts exactly the same texts.
export function plainNumberText(text, percent = false) {
  let t = String(text).replace(/[\uFF01-\uFF5E]/g, (c) => String.fromCharCode(c.charCodeAt(0) - 0xFEE0))
    .replace(/\u2212/g, '-').trim();
  if (percent && t.endsWith('%')) t = t.slice(0, -1).trim();
  if (t.includes(',')) {
    const m = /^([+-]?)(\d{1,3}(?:,\d{3})+)([.eE].*)?$/.exec(t);
    if (!m) return null;
    t = m[1] + m[2].replace(/,/g, '') + (m[3] || '');
  }
  return isNumberText(t) ? t : null;
}

// Parses a number typed by the user, with the same tolerance as the form.
export function parseUserNumber(text, percent = false) {
  const plain = plainNumberText(text, percent);
  return plain === null ? NaN : Number(plain);
}
