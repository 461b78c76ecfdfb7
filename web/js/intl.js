// Counts, country, currency and language names through the browser's own
// locale data (Intl), so that every interface language gets its own plural
// forms and names without a table of ours. A name the locale data lacks falls
// back to the English name.

function displayNames(locale, type) {
  try {
    return new Intl.DisplayNames([locale], { type, fallback: 'none' });
  } catch {
    return null;
  }
}

function nameOf(locale, type, code) {
  try {
    return displayNames(locale, type)?.of(code) || '';
  } catch {
    return ''; // a malformed code
  }
}

// The plural category of n in the locale ("one", "few", "many", …).
export function pluralCategory(locale, n) {
  try {
    return new Intl.PluralRules(locale).select(n);
  } catch {
    return n === 1 ? 'one' : 'other';
  }
}

// "n word" in the form the language needs. forms maps plural categories to
// words ({ one: 'год', few: 'года', many: 'лет', other: 'года' }); "other" is
// the fallback for a category the forms lack. The number is written by the
// locale's own number format.
export function countText(locale, n, forms) {
  const word = forms[pluralCategory(locale, n)] ?? forms.other ?? '';
  let number;
  try {
    number = new Intl.NumberFormat(locale).format(n);
  } catch {
    number = String(n);
  }
  return word ? `${number} ${word}` : number;
}

let regionCodes = null;
// English country name -> ISO 3166 code, built once from the English locale data.
function regionCodeOf(englishName) {
  if (!regionCodes) {
    regionCodes = new Map();
    const en = displayNames('en', 'region');
    if (en) {
      for (let a = 65; a <= 90; a++) {
        for (let b = 65; b <= 90; b++) {
          const code = String.fromCharCode(a, b);
          const name = en.of(code);
          if (name && name !== code) regionCodes.set(name.toLowerCase(), code);
        }
      }
    }
  }
  return regionCodes.get(String(englishName).trim().toLowerCase()) || '';
}

// A country named in English, in the locale's language; the English name when
// the locale data does not know the country.
export function countryName(locale, englishName) {
  const code = regionCodeOf(englishName);
  return (code && nameOf(locale, 'region', code)) || englishName;
}

// A currency by its ISO 4217 code; the English name, then the code itself, when missing.
export function currencyName(locale, code) {
  return nameOf(locale, 'currency', code) || nameOf('en', 'currency', code) || code;
}

// A language by its code, in the locale's language (the language's own name with locale = code).
export function languageName(locale, code) {
  return nameOf(locale, 'language', code) || nameOf('en', 'language', code) || code;
}
