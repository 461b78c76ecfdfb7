// Messages and progress: toasts, the error banner, the compute status and the
// progress indicator of long calls.
import { esc } from './escape.js';
import { bi } from './lang.js';
import { problemHtml } from './problems.js';

let toastBox = null;
let banner = null;
let computeStatus = null;

export function init(elements) {
  toastBox = elements.toasts;
  banner = elements.banner;
  computeStatus = elements.computeStatus;
}

export function toast(kind, html, ms = 4200) {
  const el = document.createElement('div');
  el.className = 'toast ' + kind;
  el.setAttribute('role', kind === 'error' ? 'alert' : 'status');
  el.innerHTML = html;
  toastBox.appendChild(el);
  setTimeout(() => el.classList.add('gone'), ms);
  setTimeout(() => el.remove(), ms + 400);
}

// An error text of the back end, shown as it comes; the previous result stays.
export function showError(message) {
  banner.hidden = false;
  banner.classList.remove('warn');
  banner.querySelector('.banner-text').textContent = String(message);
}

// Every problem of a request, each a link to its field (`focus(key)`); errors
// first. With errors the previous result stays and the banner says so; with
// warnings only it asks the user to check the values.
export function showProblems(problems, focus) {
  const list = (problems || []).filter((p) => p);
  if (!list.length) { clearError(); return; }
  const errors = list.some((p) => p.severity !== 'warning');
  banner.hidden = false;
  banner.classList.toggle('warn', !errors);
  const lead = banner.querySelector('.banner-lead');
  lead.innerHTML = errors
    ? bi('计算未更新，下方仍为上次结果：', 'Not recomputed; the last result stays below:')
    : bi('请确认以下取值：', 'Please check these values:');
  const text = banner.querySelector('.banner-text');
  text.innerHTML = `<ul class="banner-list">${list.map((p, i) => `<li class="${p.severity === 'warning' ? 'warning' : 'error'}">${
    p.key ? `<a href="#f-${esc(p.key)}" data-problem="${i}">${problemHtml(p)}</a>` : problemHtml(p)}</li>`).join('')}</ul>`;
  text.onclick = (event) => {
    const link = event.target.closest('[data-problem]');
    if (!link) return;
    event.preventDefault();
    focus(list[Number(link.dataset.problem)].key);
  };
}

export function clearError() {
  banner.hidden = true;
  banner.classList.remove('warn');
  const lead = banner.querySelector('.banner-lead');
  lead.innerHTML = bi('计算未更新，下方仍为上次结果：', 'Not recomputed; the last result stays below:');
  banner.querySelector('.banner-text').textContent = '';
}

export function computing(on) {
  computeStatus.classList.toggle('busy', on);
  document.body.classList.toggle('computing', on);
}

export function computed(elapsed) {
  const ms = Number(elapsed) * 1000;
  computeStatus.querySelector('.cs-text').innerHTML =
    `${bi('计算耗时', 'Compute time')} <b class="elapsed">${esc(ms < 1000 ? ms.toFixed(0) + ' ms' : Number(elapsed).toFixed(2) + ' s')}</b>`;
}

// A progress indicator inside a container while a long call runs; returns the
// stop function, whose `step(done, total)` shows how far the call got. With
// `onCancel` it has a cancel button.
export function progress(container, zh, en, onCancel) {
  const el = document.createElement('div');
  el.className = 'progress';
  el.setAttribute('role', 'progressbar');
  el.innerHTML = `<div class="bar"><span></span></div><div class="p-text">${bi(zh, en)} <span class="p-step"></span> <span class="p-time">0.0 s</span>
    ${onCancel ? `<button type="button" class="btn small p-cancel">${bi('取消', 'Cancel')}</button>` : ''}</div>`;
  container.appendChild(el);
  const cancel = el.querySelector('.p-cancel');
  if (cancel) cancel.onclick = () => { cancel.disabled = true; onCancel(); };
  const start = performance.now();
  const timer = setInterval(() => {
    el.querySelector('.p-time').textContent = ((performance.now() - start) / 1000).toFixed(1) + ' s';
  }, 100);
  const stop = () => { clearInterval(timer); el.remove(); };
  stop.step = (done, total) => {
    el.querySelector('.p-step').textContent = `${done}/${total}`;
    el.setAttribute('aria-valuenow', String(done));
    el.setAttribute('aria-valuemax', String(total));
  };
  return stop;
}

// While the exchange rates are being fetched: asks `poll()` (the bridge's
// fx_status) every `ms` until it answers that no fetch is running, then calls
// `done()` once. A second watch while one runs is not started.
let ratesWatch = 0;
export function whenRatesArrive(poll, done, ms = 600) {
  if (ratesWatch) return;
  const tick = async () => {
    let pending = false;
    try {
      const answer = await poll();
      pending = Boolean(answer && answer.pending);
    } catch {
      pending = false;
    }
    if (pending) { ratesWatch = setTimeout(tick, ms); return; }
    ratesWatch = 0;
    done();
  };
  ratesWatch = setTimeout(tick, ms);
}
