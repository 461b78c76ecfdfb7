// The market data's controller: the exchange rates fetched again, the rates
// on their way waited for, and the market data refreshed online; each then
// computes the case again. js/market.js shows what it gets.
import { call } from './api.js';
import { bi } from './lang.js';
import * as form from './form.js';
import * as market from './market.js';
import * as status from './status.js';
import { toastError } from './errors.js';
import { esc } from './escape.js';
import { problemTexts } from './problems.js';
import { PAGE_DEFAULTS, S } from './state.js';

// What the controller does for this module: compute (now or soon) and reload a country's options.
const hooks = { scheduleCompute: () => {}, runCompute: async () => {}, refreshCountry: async () => {} };

export function init(given) {
  Object.assign(hooks, given);
  market.bind({ refreshFx, refreshMarket });
}

// Fetches the rates again, then computes with them.
async function refreshFx() {
  market.showFxFetching();
  try {
    const res = await call('fx_rate', true);
    if (res && res.refreshed === false) status.toast('error', bi('汇率未能刷新，仍使用此前的汇率。', 'The rates could not be refreshed; the earlier rates stay in use.'));
    else if (res && res.refused && res.refused.length) status.toast('warn', res.refused.map((why) => esc(problemTexts(why)[0])).join('<br>'), 8000);
  } catch (error) {
    toastError(error);
  }
  hooks.scheduleCompute(0);
}

// The exchange-rate note of the result shown; rates on their way are waited
// for, and the case is computed again once they are in.
export function renderFx() {
  const fx = S.result && S.result.ccy && S.result.ccy.fx;
  const code = form.getValue('display_ccy');
  const pending = market.renderFx(fx, Boolean(code) && code !== (form.getValue('model_ccy') || PAGE_DEFAULTS.model_ccy));
  if (pending) status.whenRatesArrive(() => call('fx_status'), () => hooks.scheduleCompute(0));
}

export function renderMarket() {
  market.renderMarket(S.live);
}

let marketBusy = false;
async function refreshMarket(holder) {
  if (marketBusy) return;
  marketBusy = true;
  const stop = market.refreshStarted(holder, () => call('wacc_cancel').catch(() => {}));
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
    market.showRefreshed(live);
    await hooks.refreshCountry(form.getValue('wacc_country'));
    await hooks.runCompute();
  } catch (error) {
    clearInterval(poll);
    stop();
    toastError(error);
  } finally {
    marketBusy = false;
    market.refreshEnded();
  }
}
