// Counts and names from the locale data, with the English fallback.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { countText, countryName, currencyName, languageName } from '../../../web/js/intl.js';

const YEAR = {
  ru: { one: 'год', few: 'года', many: 'лет', other: 'года' },
  ar: { zero: 'سنة', one: 'سنة', two: 'سنتان', few: 'سنوات', many: 'سنة', other: 'سنة' },
  ja: { other: '年' },
  en: { one: 'year', other: 'years' },
};

// Arabic digits differ between versions of the locale data (Arabic-Indic or Latin).
const arabic = (n) => new Intl.NumberFormat('ar').format(n);

test('counts take the plural form of the language', () => {
  const cases = [
    ['ru', 1, '1 год'], ['ru', 2, '2 года'], ['ru', 5, '5 лет'], ['ru', 11, '11 лет'], ['ru', 21, '21 год'], ['ru', 22, '22 года'],
    ['ar', 1, arabic(1) + ' سنة'], ['ar', 2, arabic(2) + ' سنتان'], ['ar', 3, arabic(3) + ' سنوات'], ['ar', 11, arabic(11) + ' سنة'],
    ['ja', 1, '1 年'], ['ja', 25, '25 年'],
    ['en', 1, '1 year'], ['en', 0, '0 years'], ['en', 25, '25 years'], ['en', 1234, '1,234 years'],
  ];
  for (const [locale, n, text] of cases) assert.equal(countText(locale, n, YEAR[locale]), text, `${locale} ${n}`);
  assert.equal(countText('ru', 3, { other: 'лет' }), '3 лет', 'a missing category falls back to "other"');
});

test('country, currency and language names in each language, English when the locale data lacks them', () => {
  const cases = [
    ['ru', 'China', 'Китай', 'CNY', 'китайский юань', 'ru', 'русский'],
    ['ar', 'Russia', 'روسيا', 'USD', 'دولار أمريكي', 'en', 'الإنجليزية'],
    ['ja', 'Vietnam', 'ベトナム', 'JPY', '日本円', 'ja', '日本語'],
    ['en', 'Kazakhstan', 'Kazakhstan', 'KZT', 'Kazakhstani Tenge', 'ar', 'Arabic'],
  ];
  for (const [locale, country, countryText, ccy, ccyText, lang, langText] of cases) {
    assert.equal(countryName(locale, country), countryText, `${locale} ${country}`);
    assert.equal(currencyName(locale, ccy), ccyText, `${locale} ${ccy}`);
    assert.equal(languageName(locale, lang), langText, `${locale} ${lang}`);
  }
  for (const locale of ['ru', 'ar', 'ja', 'en']) {
    assert.equal(countryName(locale, 'Abu Dhabi'), 'Abu Dhabi', 'a name without a country code stays in English');
    assert.equal(currencyName(locale, 'XQQ'), 'XQQ', 'an unknown currency shows its code');
  }
});
