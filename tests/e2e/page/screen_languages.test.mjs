// What a user sees in each interface language: the page opened in every
// non-Chinese language (and in Traditional Chinese), with Chinese as neither
// the main nor the secondary language, visiting every tab, the dialogs, an
// input error, the market-data and exchange-rate notes, a short risk run, a
// goal seek with its answer and its error, and two cases side by side. Any visible Han
// character outside the user's own data is a fault; in Japanese and
// Traditional Chinese, where Han characters belong, the fault is a character
// that only Simplified Chinese writes (found with OpenCC's tables).
//
// A finding fails the test, so that a text without its translations fails CI;
// TREVNA_SCREEN_CHECK=report only lists the findings (to see what to translate).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { startApp, setField, openTab } from './harness.mjs';

// No network on a test machine: market data fails fast to its note.
for (const name of ['TREVNA_FRED_BASE', 'TREVNA_DATALIB_BASE', 'TREVNA_RELAY_RAW', 'TREVNA_RELAY_CORS', 'TREVNA_RELAY_READER']) {
  process.env[name] ??= 'http://127.0.0.1:9';
}
const REPORT_ONLY = process.env.TREVNA_SCREEN_CHECK === 'report';

const LANGUAGES = {
  'zh-TW': '繁體中文 (zh-TW)', en: 'English 英语 (en)', ru: 'Русский 俄语 (ru)', es: 'Español 西班牙语 (es)',
  ja: '日本語 日语 (ja)', th: 'ไทย 泰语 (th)', id: 'Bahasa Indonesia 印尼语 (id)', vi: 'Tiếng Việt 越南语 (vi)',
  km: 'ខ្មែរ 高棉语 (km)', my: 'မြန်မာ 缅甸语 (my)', lo: 'ລາວ 老挝语 (lo)', kk: 'Қазақша 哈萨克语 (kk)',
  ky: 'Кыргызча 吉尔吉斯语 (ky)', uz: 'Oʻzbekcha 乌兹别克语 (uz)', tg: 'Тоҷикӣ 塔吉克语 (tg)', ar: 'العربية 阿拉伯语 (ar)',
};
const TABS = ['overview', 'annual', 'decision', 'lcoe', 'wacc', 'glossary', 'scenarios', 'sensitivity', 'term', 'risk', 'solve', 'cases'];
const HAN = /[\u3400-\u9fff\uf900-\ufaff]/u;
const HAN_ALL = /[\u3400-\u9fff\uf900-\ufaff]/gu;

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

// Every visible text on the page with its place: text nodes of rendered
// elements, the shown option of each select, placeholders and open dialogs.
function visibleTexts() {
  const place = (el) => {
    const parts = [];
    for (let n = el; n && n !== document.body; n = n.parentElement) {
      const mark = n.id ? '#' + n.id : n.dataset?.key || n.dataset?.card || n.dataset?.tab;
      if (mark) parts.unshift(n.id ? mark : `[${mark}]`);
      if (n.id || parts.length >= 3) break;
    }
    return parts.join(' ') || el.tagName.toLowerCase();
  };
  const shown = (el) => el.getClientRects().length > 0 && el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true });
  const out = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const el = n.parentElement;
    const text = n.nodeValue.trim();
    if (text && el && !el.closest('option, script, style, template') && shown(el)) out.push([place(el), text]);
  }
  for (const select of document.querySelectorAll('select')) {
    if (shown(select) && select.selectedOptions[0]) out.push([place(select), select.selectedOptions[0].text]);
  }
  for (const el of document.querySelectorAll('[placeholder]')) if (shown(el) && el.placeholder) out.push([place(el), el.placeholder]);
  return out;
}

// The characters of `text` that the OpenCC configuration changes, one per line in and out.
function changedBy(config, chars) {
  if (chars.length === 0) return new Set();
  const out = execFileSync('opencc', ['-c', config], { input: chars.join('\n') + '\n', encoding: 'utf8' }).split('\n');
  return new Set(chars.filter((c, i) => out[i] !== c));
}

// Han characters that are faults in the language: all of them, or those only Simplified Chinese writes.
function badCharacters(code, texts) {
  const chars = [...new Set(texts.flatMap(([, t]) => t.match(HAN_ALL) || []))];
  if (code === 'zh-TW') {
    // Changed by both the Taiwan and the Hong Kong conversion: 台 (台灣) is Traditional too.
    const hk = changedBy('s2hk.json', chars);
    return new Set([...changedBy('s2tw.json', chars)].filter((c) => hk.has(c)));
  }
  if (code === 'ja') {
    // A Simplified character whose Traditional form is written differently in Japanese (费 → 費, 价 → 價 → 価);
    // 国 → 國 → 国 is Japanese as it is.
    const simplified = [...changedBy('s2t.json', chars)];
    const traditional = execFileSync('opencc', ['-c', 's2t.json'], { input: simplified.join('\n') + '\n', encoding: 'utf8' }).split('\n');
    const japanese = execFileSync('opencc', ['-c', 't2jp.json'], { input: traditional.join('\n'), encoding: 'utf8' }).split('\n');
    return new Set(simplified.filter((c, i) => japanese[i] !== c));
  }
  return new Set(chars);
}

async function settle(page) {
  await page.waitForFunction(() => !document.querySelector('#compute-status.busy'), null, { timeout: 30000 });
  await page.waitForTimeout(150);
}

async function chooseLanguages(page, code) {
  await setField(page, 'ui_lang2', code === 'en' ? '无（单语言）' : LANGUAGES.en);
  await setField(page, 'ui_lang', LANGUAGES[code]);
  // Toasts of the language before are not this language's texts.
  await page.evaluate(() => document.querySelectorAll('#toasts > *').forEach((t) => t.remove()));
  await page.waitForFunction((want) => document.documentElement.lang === want, code === 'zh' ? 'zh-CN' : code, { timeout: 30000 });
  await settle(page);
}

// Visits every view and state; returns [place, text] of everything seen, the place prefixed with the view.
async function tour(page) {
  const seen = [];
  const look = async (view) => { for (const [where, text] of await page.evaluate(visibleTexts)) seen.push([`${view}: ${where}`, text]); };
  await page.click('#btn-expand');
  for (const tab of TABS) {
    await openTab(page, tab);
    await settle(page);
    await look(`tab ${tab}`);
  }
  await openTab(page, 'wacc');
  const refresh = page.locator('#market-panel [data-market-refresh]');
  if (await refresh.count()) {
    await refresh.click();
    await page.waitForTimeout(1500);
    await settle(page);
    await look('market-data note');
  }
  await openTab(page, 'overview');
  const ccy = await page.locator('#f-display_ccy').inputValue();
  await setField(page, 'display_ccy', '美元 USD');
  await page.waitForTimeout(500);
  await settle(page);
  await look('exchange-rate note');
  await setField(page, 'display_ccy', ccy);
  await settle(page);

  const rate = await page.locator('#f-debt_rate').inputValue();
  await setField(page, 'debt_rate', 'abc');
  await page.locator('#f-debt_rate').blur();
  await page.waitForTimeout(500);
  await settle(page);
  await look('input error');
  await setField(page, 'debt_rate', rate);
  await page.locator('#f-debt_rate').blur();
  await settle(page);

  // The views that show their content after an action: a short risk run, a
  // goal seek with its answer and one out of reach, cases side by side.
  await openTab(page, 'risk');
  await page.waitForSelector('#tab-risk:not([hidden]) .risk-inputs tbody tr', { timeout: 30000 });
  await page.fill('.r-runs', '200');
  await page.evaluate(() => { document.getElementById('risk-result').innerHTML = ''; });
  await page.click('.r-run');
  await page.waitForSelector('[data-compare="risk"] tbody tr', { timeout: 30000 });
  await settle(page);
  await look('risk result');

  await openTab(page, 'solve');
  await page.click('[data-question="breakeven"]');
  await page.waitForSelector('.solve-answer', { timeout: 30000 });
  await look('solve answer');
  await page.selectOption('.solve-form select[name="target"]', 'project_irr');
  await page.fill('.solve-form input[name="value"]', '90');
  await page.selectOption('.solve-form select[name="driver"]', 'debt_rate');
  await page.click('[data-solve]');
  await page.waitForSelector('.solve-error[data-code="solve.no_bracket"]', { timeout: 30000 });
  await look('solve error');

  await openTab(page, 'cases');
  await page.waitForSelector(`.cases-pick input[value="${CASE}"]`, { timeout: 10000 });
  await page.click('.c-run');
  await look('cases error');
  await page.check(`.cases-pick input[value="${CASE}"]`);
  await page.evaluate(() => { document.getElementById('cases-result').innerHTML = ''; });
  await page.click('.c-run');
  await page.waitForSelector('[data-compare="cases-metrics"] tbody tr', { timeout: 30000 });
  await look('cases result');

  for (const [button, dialog] of [['#btn-profiles', '#profiles-dialog'], ['#btn-export', '#export-dialog']]) {
    await page.click(button);
    await page.waitForSelector(`${dialog}[open]`, { timeout: 10000 });
    await page.waitForTimeout(200);
    await look(`dialog ${dialog}`);
    await page.keyboard.press('Escape');
    await page.waitForSelector(`${dialog}:not([open])`, { state: 'attached', timeout: 10000 });
  }
  return seen;
}

// A saved profile that differs from the form in a number and a choice, so
// that the cases view has rows of inputs that differ.
const CASE = 'case B';
async function saveDifferingProfile(page) {
  const rate = await page.locator('#f-debt_rate').inputValue();
  const repay = await page.locator('#f-repay_method').inputValue();
  await setField(page, 'debt_rate', '9.9');
  await page.selectOption('#f-repay_method', '等额本金');
  await settle(page);
  await page.click('#btn-profiles');
  await page.fill('#profiles-dialog input[name="name"]', CASE);
  await page.click('#profiles-dialog .profile-save button[type="submit"]');
  await page.waitForSelector('#profiles-dialog .profile-list li', { timeout: 10000 });
  await page.click('#profiles-dialog .dlg-close');
  await setField(page, 'debt_rate', rate);
  await page.selectOption('#f-repay_method', repay);
  await settle(page);
}

test('no visible Chinese in any interface language but Chinese', { timeout: 20 * 60 * 1000 }, async () => {
  const { page } = app;
  await saveDifferingProfile(page);
  // The user's own data stays as typed: the project name.
  const data = new Set([await page.locator('#f-project_name').inputValue()]);
  const findings = [];
  for (const code of Object.keys(LANGUAGES)) {
    await chooseLanguages(page, code);
    // The user's data inside a text ("100MW光伏项目 投资构成情况") is not looked at.
    const texts = (await tour(page)).map(([where, text]) => [where, [...data].reduce((t, d) => t.replaceAll(d, ''), text)])
      .filter(([, text]) => HAN.test(text));
    const bad = badCharacters(code, texts);
    const places = new Map(); // text -> first place it was seen (the form shows beside every tab)
    for (const [where, text] of texts) {
      if (!places.has(text) && [...(text.match(HAN_ALL) || [])].some((c) => bad.has(c))) places.set(text, where);
    }
    const lines = [...places].map(([text, where]) => `  ${where}: ${text}`);
    if (lines.length) findings.push(`${code}: ${lines.length} texts\n${lines.join('\n')}`);
  }
  if (findings.length && REPORT_ONLY) console.log(findings.join('\n'));
  else assert.deepEqual(findings, [], 'visible Chinese:\n' + findings.join('\n'));
});
