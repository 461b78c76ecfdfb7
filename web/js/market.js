// The exchange-rate note under the display currency and the market-data
// panels (the WACC tab and the form group's slot). The view never calls the
// bridge: js/market_control.js binds its handlers and hands it the data.
import { esc } from './escape.js';
import { fmtNum } from './format.js';
import * as lang from './lang.js';
import { bi, tr } from './lang.js';
import { currencyName } from './intl.js';
import { hasMessage, messageText, problemHtml, problemTexts } from './problems.js';
import * as status from './status.js';

const $ = (id) => document.getElementById(id);

const handlers = { refreshFx: () => {}, refreshMarket: () => {} };

// `refreshFx()`: the note's "Refresh"; `refreshMarket(holder)`: a panel's "Refresh online".
export function bind(given) {
  Object.assign(handlers, given);
  document.addEventListener('click', (event) => {
    const refresh = event.target.closest('[data-market-refresh]');
    if (refresh) handlers.refreshMarket(refresh.closest('.market, .group-extra'));
  });
}

export function placeFxNote() {
  const field = document.querySelector('#param-form .field[data-key="display_ccy"]');
  if (!field || field.querySelector('.fx-note')) return;
  const note = document.createElement('div');
  note.className = 'fx-note';
  note.id = 'fx-note';
  field.appendChild(note);
}

// The note while the rates are fetched again.
export function showFxFetching() {
  const note = $('fx-note');
  if (note) note.innerHTML = `<span class="spinner small"></span> ${bi('正在获取汇率…', 'Fetching rates…')}`;
}

// The exchange-rate note of the figures shown (`fx` of the payload's
// currency; `shown` whether a currency other than yuan is chosen): pair, rate,
// source and time, or that no rate is known and the figures stay in yuan.
// True when it shows rates on their way.
export function renderFx(fx, shown) {
  const note = $('fx-note');
  if (!note) return false;
  if (!shown || !fx) { note.hidden = true; note.innerHTML = ''; return false; }
  note.hidden = false;
  let refresh = `<button type="button" class="link-btn" id="fx-refresh">${bi('刷新', 'Refresh')}</button>`;
  if (fx.pending) {
    // Rates are on their way: the figures are computed again once they are in.
    refresh = `<span class="fx-pending"><span class="spinner small"></span> ${bi('正在获取汇率…', 'Fetching rates…')}</span>`;
  }
  // The figures' own currency: the model's (yuan unless the project says otherwise).
  const model = fx.model || 'CNY';
  if (fx.source === 'none') {
    const main = lang.languages().main;
    const name = lang.isChinese(main) ? currencyName(main === 'zh' ? 'zh-CN' : main, model) : model;
    const text = messageText('page.no_rate', { code: fx.wanted, model: name });
    note.innerHTML = `<span class="warn fx-text" data-fx-source="none">${esc(text)}</span> ${refresh}`;
  } else {
    const source = { live: tr('联网实时汇率', 'live rate'), saved: tr('已保存的联网汇率', 'saved live rate'), user: tr('我的汇率', 'My Rate') }[fx.source] || fx.source;
    const rate = fmtNum(fx.yuan_per, fx.yuan_per >= 1 ? 4 : 6);
    const text = `1 ${fx.wanted} = ${rate} ${model} · ${source}${fx.at ? ' ' + fx.at : ''}`;
    note.innerHTML = `<span class="fx-text" data-fx-source="${esc(fx.source)}"><bdi>${esc(text)}</bdi></span> ${refresh}`;
  }
  // The latest table's rate of either currency was not taken: why the held one is shown.
  for (const why of fx.refused || []) note.insertAdjacentHTML('beforeend', `<div class="warn fx-refused">${problemHtml(why)}</div>`);
  if ($('fx-refresh')) $('fx-refresh').onclick = () => handlers.refreshFx();
  return Boolean(fx.pending);
}

// Why the market data were not updated: the record's message in the
// interface languages, or its text where it carries no message.
const errorCoded = (live) => Boolean(live.error_msg && hasMessage(live.error_msg.code));
const errorHtml = (live) => (errorCoded(live) ? problemHtml(live.error_msg) : esc(live.error));
const errorText = (live) => (errorCoded(live) ? problemTexts(live.error_msg)[0] : String(live.error));

const SOURCE_TEXT = { live: ['联网实时', 'live'], cache: ['本地快照', 'cached snapshot'], fallback: ['内置兜底', 'built-in data'] };

function marketHtml(live, compact) {
  if (!live) return '';
  const src = SOURCE_TEXT[live.source] || [String(live.source || ''), ''];
  const fetched = live.fetched_at ? String(live.fetched_at).replace('T', ' ').slice(0, 16) : '—';
  const sources = live.sources ? Object.values(live.sources).join(' · ') : '';
  return `<div class="market-head"><span class="m-title">${bi('市场数据', 'Market data')}</span>
      <span class="m-src ${esc(live.source)}">${bi(src[0], src[1])}</span>
      <button type="button" class="btn small" data-market-refresh>${bi('联网刷新', 'Refresh online')}</button></div>
    <div class="m-facts"><span>${bi('数据日期', 'As of')}：<b>${esc(live.asof || '—')}</b></span>
      <span>${bi('抓取时间', 'Fetched')}：<b>${esc(fetched)}</b></span>
      ${compact ? '' : `<span>${bi('来源', 'Sources')}：${esc(sources)}</span>`}</div>
    ${live.error ? `<div class="m-error">${errorHtml(live)}</div>` : ''}
    <div class="m-progress"></div>`;
}

export function renderMarket(live) {
  const slot = $('market-slot');
  if (slot) slot.innerHTML = marketHtml(live, true);
  $('market-panel').innerHTML = marketHtml(live, false);
}

// While a refresh runs: its buttons disabled and a progress indicator in
// `holder` with a cancel button (`onCancel`); returns the indicator's stop.
export function refreshStarted(holder, onCancel) {
  document.querySelectorAll('[data-market-refresh]').forEach((b) => { b.disabled = true; });
  return status.progress(holder.querySelector('.m-progress') || holder, '正在联网获取市场数据（最长 40 秒）…', 'Fetching market data online (at most 40 s)…', onCancel);
}

export function refreshEnded() {
  document.querySelectorAll('[data-market-refresh]').forEach((b) => { b.disabled = false; });
}

// The toast of a refresh's answer: updated, or the data used instead.
export function showRefreshed(live) {
  const src = SOURCE_TEXT[live.source] || [live.source, live.source];
  if (live.source === 'live') status.toast('ok', `${bi('市场数据已更新', 'Market data updated')}（${esc(live.asof || '')}）`);
  else status.toast('warn', `${bi('未能联网更新，使用', 'Could not refresh online; using')} ${bi(src[0], src[1])}${live.error ? '：' + esc(errorText(live)) : ''}`, 8000);
}
