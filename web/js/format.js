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

// Parses a number typed by the user; thousands separators are allowed here
// because the page removes them before anything is sent.
export function parseUserNumber(text) {
  const clean = String(text).trim().replace(/,/g, '');
  return isNumberText(clean) ? Number(clean) : NaN;
}
