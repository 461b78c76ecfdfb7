// The exchange-rate note under the display currency and the market-data
// panels (the WACC tab and the form group's slot), with their refreshes.
import { call } from './api.js';
import { esc } from './escape.js';
import { toastError } from './errors.js';
import { fmtNum } from './format.js';
import * as lang from './lang.js';
import { bi, tr } from './lang.js';
import * as form from './form.js';
import * as status from './status.js';
import { PAGE_DEFAULTS, S } from './state.js';

const $ = (id) => document.getElementById(id);

// What the controller does for this module: compute (now or soon) and reload a country's options.
const hooks = { scheduleCompute: () => {}, runCompute: async () => {}, refreshCountry: async () => {} };
export function init(given) {
  Object.assign(hooks, given);
}

export function placeFxNote() {
  const field = document.querySelector('#param-form .field[data-key="display_ccy"]');
  if (!field || field.querySelector('.fx-note')) return;
  const note = document.createElement('div');
  note.className = 'fx-note';
  note.id = 'fx-note';
  field.appendChild(note);
}

// Fetches the rates again, then computes with them.
async function refreshFx() {
  const note = $('fx-note');
  if (note) note.innerHTML = `<span class="spinner small"></span> ${bi('正在获取汇率…', 'Fetching rates…')}`;
  try {
    const res = await call('fx_rate', true);
    if (res && res.refreshed === false) status.toast('error', bi('汇率未能刷新，仍使用此前的汇率。', 'The rates could not be refreshed; the earlier rates stay in use.'));
  } catch (error) {
    toastError(error);
  }
  hooks.scheduleCompute(0);
}

// The exchange-rate note of the figures shown: pair, rate, source and time,
// or that no rate is known and the figures stay in yuan.
export function renderFx() {
  const note = $('fx-note');
  if (!note) return;
  const fx = S.result && S.result.ccy && S.result.ccy.fx;
  const code = form.getValue('display_ccy');
  if (!code || code === PAGE_DEFAULTS.display_ccy || !fx) { note.hidden = true; note.innerHTML = ''; return; }
  note.hidden = false;
  let refresh = `<button type="button" class="link-btn" id="fx-refresh">${bi('刷新', 'Refresh')}</button>`;
  if (fx.pending) {
    // Rates are on their way: the figures are computed again once they are in.
    refresh = `<span class="fx-pending"><span class="spinner small"></span> ${bi('正在获取汇率…', 'Fetching rates…')}</span>`;
    status.whenRatesArrive(() => call('fx_status'), () => hooks.scheduleCompute(0));
  }
  if (fx.source === 'none') {
    const text = tr('没有 {code} 的汇率，结果仍以人民币显示；可在“我的汇率”中填写。', 'No rate is known for {code}: figures stay in CNY. You can enter one under "My Rate".');
    note.innerHTML = `<span class="warn fx-text" data-fx-source="none">${esc(text.split('{code}').join(fx.wanted))}</span> ${refresh}`;
  } else {
    const source = { live: tr('联网实时汇率', 'live rate'), saved: tr('已保存的联网汇率', 'saved live rate'), user: tr('我的汇率', 'My Rate') }[fx.source] || fx.source;
    const rate = fmtNum(fx.yuan_per, fx.yuan_per >= 1 ? 4 : 6);
    const text = `1 ${fx.wanted} = ${rate} CNY · ${source}${fx.at ? ' ' + fx.at : ''}`;
    note.innerHTML = `<span class="fx-text" data-fx-source="${esc(fx.source)}"><bdi>${esc(text)}</bdi></span> ${refresh}`;
  }
  if ($('fx-refresh')) $('fx-refresh').onclick = () => refreshFx();
}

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
    ${live.error ? `<div class="m-error">${esc(lang.message(live.error))}</div>` : ''}
    <div class="m-progress"></div>`;
}

export function renderMarket() {
  const slot = $('market-slot');
  if (slot) slot.innerHTML = marketHtml(S.live, true);
  $('market-panel').innerHTML = marketHtml(S.live, false);
}

let marketBusy = false;
export async function refreshMarket(holder) {
  if (marketBusy) return;
  marketBusy = true;
  const buttons = document.querySelectorAll('[data-market-refresh]');
  buttons.forEach((b) => { b.disabled = true; });
  const stop = status.progress(holder.querySelector('.m-progress') || holder, '正在联网获取市场数据（最长 40 秒）…', 'Fetching market data online (at most 40 s)…',
    () => call('wacc_cancel').catch(() => {}));
  // The refresh reports how many of its attempts have started.
  const poll = setInterval(() => {
    call('wacc_progress').then((p) => { if (p && p.running) stop.step(p.step, p.steps); }, () => {});
  }, 500);
  try {
    const live = await call('wacc_data', true);
    clearInterval(poll);
    S.live = live;
    stop();
    renderMarket();
    const src = SOURCE_TEXT[live.source] || [live.source, live.source];
    if (live.source === 'live') status.toast('ok', `${bi('市场数据已更新', 'Market data updated')}（${esc(live.asof || '')}）`);
    else status.toast('warn', `${bi('未能联网更新，使用', 'Could not refresh online; using')} ${bi(src[0], src[1])}${live.error ? '：' + esc(lang.message(live.error)) : ''}`, 8000);
    await hooks.refreshCountry(form.getValue('wacc_country'));
    await hooks.runCompute();
  } catch (error) {
    clearInterval(poll);
    stop();
    toastError(error);
  } finally {
    marketBusy = false;
    document.querySelectorAll('[data-market-refresh]').forEach((b) => { b.disabled = false; });
  }
}
