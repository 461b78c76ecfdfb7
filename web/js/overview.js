// The overview: headline cards by category, the run summary and the
// first-year figures.
import { esc } from './escape.js';
import { bi, count, tr } from './lang.js';
import { unitPair } from './units.js';
import { fmtNum, fmtPct } from './format.js';
import { definitionOf } from './definitions.js';
import { problemHtml } from './problems.js';
import { metricMerit } from './schema_fields.js';

function cardUnit(card) {
  const [main, sub] = unitPair(card.u);
  if (!main) return '';
  return `<div class="c-unit">${esc(main)}${sub ? ` · ${esc(sub)}` : ''}</div>`;
}

// A card's figure sized to fit its card (at least 104 px wide): smaller type
// for nine to thirteen characters, and past that the compact form of the
// interface language ("1.27T", "1270万亿") with the full figure as its tooltip.
function cardFigure(text) {
  const length = [...text].length;
  const plain = (cls) => ({ cls, html: `<span class="c-text">${esc(text)}</span>` });
  if (length <= 8) return plain('');
  if (length <= 10) return plain(' long');
  const percent = text.endsWith('%');
  const x = Number(text.replace(/,/g, '').replace(/%$/, ''));
  if (length <= 13 || !Number.isFinite(x)) return plain(' longer');
  const compact = new Intl.NumberFormat(document.documentElement.lang || 'en',
    { notation: 'compact', maximumSignificantDigits: 3 }).format(x) + (percent ? '%' : '');
  return { cls: ' compact', html: `<span class="c-text" title="${esc(text)}" tabindex="0">${esc(compact)}</span>` };
}

// A card's change against the previous result ("▲ 0.42 pt": percentages in
// points, other figures in the card's unit and decimals) and whether it is for
// the better ('good', 'bad', or 'neutral' where the card has no better side,
// `merit` being the card's 'higher', 'lower' or 'neutral'); null when it did
// not change or either figure is missing.
export function cardDelta(card, base, merit = 'neutral') {
  const was = base && base.find((b) => b.key === card.key);
  if (!was) return null;
  const value = (t) => (/^-?[\d,]+(\.\d+)?%?$/.test(String(t)) ? Number(String(t).replace(/[,%]/g, '')) : NaN);
  const before = value(was.text);
  const after = value(card.text);
  if (!Number.isFinite(before) || !Number.isFinite(after)) return null;
  const decimals = (String(card.text).replace('%', '').split('.')[1] || '').length;
  const change = after - before;
  if (Math.abs(change) < 0.5 * 10 ** -decimals) return null;
  const percent = card.text.endsWith('%');
  const up = change > 0;
  const judged = merit === 'higher' || merit === 'lower' ? (up === (merit === 'higher') ? 'good' : 'bad') : 'neutral';
  return { up, judged, text: `${up ? '▲' : '▼'} ${fmtNum(Math.abs(change), decimals)}${percent ? ' pt' : ''}`, was: was.text };
}

function deltaHtml(card, base) {
  const delta = cardDelta(card, base, metricMerit(card.key));
  if (!delta) return '';
  const tip = `${tr('与上次计算相比', 'Against the previous result')}: ${delta.was}`;
  return `<div class="c-delta ${delta.up ? 'up' : 'down'} ${delta.judged}" title="${esc(tip)}"><bdi>${esc(delta.text)}</bdi></div>`;
}

// `base`: the cards of the previous result, to mark each card's change.
export function renderCards(container, cards, base = null) {
  const groups = [];
  for (const card of cards) {
    let group = groups.find((g) => g.cat === card.cat);
    if (!group) {
      group = { cat: card.cat, cat_en: card.cat_en, cards: [] };
      groups.push(group);
    }
    group.cards.push(card);
  }
  container.innerHTML = groups.map((g) => `
    <section class="card-group" data-cat="${esc(g.cat)}">
      <h3>${bi(g.cat, g.cat_en)}</h3>
      <div class="card-grid">${g.cards.map((c) => {
    const figure = cardFigure(c.text);
    return `
        <div class="card${c.text === '—' ? ' missing' : ''}${c.text.startsWith('-') ? ' neg' : ''}${figure.cls}" data-card="${esc(c.key)}" data-key="${esc(c.key)}" data-full="${esc(c.text)}"${definitionOf(c.key) ? ` data-def="${esc(c.key)}" tabindex="0"` : ''}>
          <div class="c-label label">${bi(c.label, c.label_en)}</div>
          <div class="c-value value">${figure.html}</div>${cardUnit(c)}${c.note ? `<div class="c-note">${problemHtml(c.note)}</div>` : ''}${deltaHtml(c, base)}
        </div>`;
  }).join('')}
      </div>
    </section>`).join('');
}

export function renderSummary(container, summary, ccy) {
  const money = (x) => fmtNum(x, 1);
  const unit = unitPair(ccy.money);
  // The English unit helps only beside a unit that has no currency code of its own.
  const unitText = unit[1] && !/[A-Z]{3}/.test(unit[0]) ? `${unit[0]} · ${unit[1]}` : unit[0];
  const gen = summary.genType === 'wind' ? ['风电', 'Wind'] : ['光伏', 'Solar PV'];
  const rows = [
    [bi('发电类型', 'Generation type'), bi(gen[0], gen[1])],
    [bi('建设期', 'Construction'), esc(count(summary.construct, '年', 'yr'))],
    [bi('运营期', 'Operation'), esc(count(summary.operate, '年', 'yr'))],
    [bi('项目总投资', 'Total investment'), `${esc(money(summary.investment))} <small>${esc(unitText)}</small>`],
    [bi('权益资金', 'Equity'), `${esc(money(summary.equity))} <small>${esc(unitText)}</small>`],
    [bi('债务资金', 'Debt'), `${esc(money(summary.debt))} <small>${esc(unitText)}</small>`],
    [bi('折现率 WACC', 'Discount rate (WACC)'), esc(fmtPct(summary.wacc, 2))],
  ];
  container.innerHTML = `<table class="kv">${rows.map(([k, v]) => `<tr><th>${k}</th><td>${v}</td></tr>`).join('')}</table>`;
}

// `money`: the unit descriptor of the figures.
export function renderFirstYear(container, rows, money) {
  if (!rows || rows.length === 0) {
    container.innerHTML = `<p class="muted">${bi('没有运营年', 'No operating year')}</p>`;
    return;
  }
  container.innerHTML = `<table class="kv">${rows.map((r) => `
    <tr><th>${bi(r.label, r.label_en)}</th><td class="num">${esc(fmtNum(r.value, 1))}</td></tr>`).join('')}</table>
    <p class="table-note">${bi('金额单位', 'Amounts in')}：${unitPair(money).filter(Boolean).map(esc).join(' · ')}</p>`;
}
