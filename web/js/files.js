// Dialogs for profiles and the workbook export. The views never call the
// bridge; the controller binds handlers.
import { esc } from './escape.js';
import { bi, tr, flat } from './lang.js';

const handlers = { saveProfile: null, loadProfile: null, deleteProfile: null, exportBook: null };

export function bindProfiles({ save, load, remove }) {
  handlers.saveProfile = save;
  handlers.loadProfile = load;
  handlers.deleteProfile = remove;
}

export function bindExport(handler) {
  handlers.exportBook = handler;
}

export function renderProfiles(dialog, items) {
  const list = dialog.querySelector('.profile-list');
  if (!items.length) {
    list.innerHTML = `<li class="empty">${bi('还没有保存的方案', 'No saved profiles yet')}</li>`;
    return;
  }
  list.innerHTML = items.map((item) => `
    <li data-id="${esc(item.id)}">
      <div class="p-name">${esc(item.name)}</div>
      <div class="p-time">${esc(item.savedAt || '')}</div>
      <div class="p-actions">
        <button type="button" class="btn small" data-act="load">${bi('载入', 'Load')}</button>
        <button type="button" class="btn small danger-ghost" data-act="delete">${bi('删除', 'Delete')}</button>
      </div>
    </li>`).join('');
}

// Asks in the dialog before a saved profile of the same name is replaced.
export function confirmOverwrite(dialog, name) {
  const form = dialog.querySelector('form.profile-save');
  let box = dialog.querySelector('.overwrite-confirm');
  if (!box) {
    box = document.createElement('div');
    box.className = 'overwrite-confirm';
    box.setAttribute('role', 'alertdialog');
    form.after(box);
  }
  box.innerHTML = `<span class="confirm-text">${bi('已有同名方案，要覆盖吗？', 'A profile of this name exists. Replace it?')} <b>${esc(name)}</b></span>
    <button type="button" class="btn small danger" data-act="overwrite">${bi('覆盖', 'Replace')}</button>
    <button type="button" class="btn small" data-act="keep">${bi('取消', 'Cancel')}</button>`;
  box.querySelector('[data-act="overwrite"]').onclick = () => { box.remove(); handlers.saveProfile(name, true); };
  box.querySelector('[data-act="keep"]').onclick = () => box.remove();
  box.querySelector('[data-act="keep"]').focus();
}

export function setupProfiles(dialog) {
  const form = dialog.querySelector('form.profile-save');
  form.onsubmit = (event) => {
    event.preventDefault();
    const name = form.elements.name.value;
    handlers.saveProfile(name);
  };
  dialog.querySelector('.profile-list').onclick = (event) => {
    const button = event.target.closest('button');
    if (!button) return;
    const li = button.closest('li');
    const id = li && li.dataset.id;
    if (!id) return;
    const act = button.dataset.act;
    if (act === 'load') handlers.loadProfile(id);
    else if (act === 'delete') {
      // Ask in place before deleting.
      li.classList.add('confirming');
      li.querySelector('.p-actions').innerHTML = `<span class="confirm-text">${bi('确定删除？', 'Delete this profile?')}</span>
        <button type="button" class="btn small danger" data-act="confirm-delete">${bi('删除', 'Delete')}</button>
        <button type="button" class="btn small" data-act="cancel-delete">${bi('取消', 'Cancel')}</button>`;
      li.querySelector('[data-act="cancel-delete"]').focus();
    } else if (act === 'confirm-delete') handlers.deleteProfile(id, li.querySelector('.p-name').textContent);
    else if (act === 'cancel-delete') handlers.loadProfileList && handlers.loadProfileList();
  };
}

export function bindProfileList(reload) {
  handlers.loadProfileList = reload;
}

const VARIANTS = [
  ['bi', '中英双语', 'Chinese + English'],
  ['en', '英文', 'English'],
  ['zh-CN', '简体中文', 'Simplified Chinese'],
  ['zh-TW', '繁體中文', 'Traditional Chinese'],
  ['pair', '语言对照', 'Language pair'],
];

export function setupExport(dialog, sheets, languages, defaults) {
  const variants = dialog.querySelector('.variants');
  variants.innerHTML = VARIANTS.map(([code, zh, en], i) => `
    <label class="radio"><input type="radio" name="variant" value="${esc(code)}"${i === 0 ? ' checked' : ''}> ${bi(zh, en)}</label>`).join('');
  const langOptions = (withNone) => (withNone ? [`<option value="">${esc(flat('无', 'none', ' / '))}</option>`] : [])
    .concat(languages.map((l) => `<option value="${esc(l.code)}">${esc(l.label)}</option>`)).join('');
  const pair = dialog.querySelector('.pair-langs');
  pair.innerHTML = `<label>${bi('语言 1', 'Language 1')} <select name="lang1">${langOptions(false)}</select></label>
    <label>${bi('语言 2', 'Language 2')} <select name="lang2">${langOptions(false)}</select></label>
    <label>${bi('语言 3', 'Language 3')} <select name="lang3">${langOptions(true)}</select></label>`;
  pair.querySelector('[name="lang1"]').value = defaults.lang1 || 'zh';
  pair.querySelector('[name="lang2"]').value = defaults.lang2 || 'en';
  const list = dialog.querySelector('.sheet-list');
  list.innerHTML = sheets.map((s) => `
    <label class="check"><input type="checkbox" name="sheet" value="${esc(s.name)}" checked> ${bi(s.name, s.name_en)}</label>`).join('');
  const form = dialog.querySelector('form');
  const syncPair = () => {
    const variant = form.querySelector('[name="variant"]:checked').value;
    pair.classList.toggle('disabled', variant !== 'pair');
    for (const select of pair.querySelectorAll('select')) select.disabled = variant !== 'pair';
  };
  variants.onchange = syncPair;
  syncPair();
  // Every sheet that can be written: the fixed tables and the comparisons run on this case.
  const usable = () => [...dialog.querySelectorAll('input[name="sheet"]:not(:disabled)')];
  dialog.querySelector('[data-act="all"]').onclick = () => { for (const box of usable()) box.checked = true; };
  dialog.querySelector('[data-act="none"]').onclick = () => { for (const box of usable()) box.checked = false; };
  form.onsubmit = (event) => {
    event.preventDefault();
    const variant = form.querySelector('[name="variant"]:checked').value;
    const boxes = usable();
    const chosen = boxes.filter((b) => b.checked).map((b) => b.value);
    if (!chosen.length) {
      setExportResult(dialog, 'error', tr('请至少选择一张表', 'Choose at least one table'));
      return;
    }
    const tables = chosen.length === boxes.length ? null : chosen;
    const langs = variant === 'pair'
      ? ['lang1', 'lang2', 'lang3'].map((n) => pair.querySelector(`[name="${n}"]`).value).filter(Boolean)
      : null;
    const ccy = form.querySelector('[name="ccy"]:checked');
    handlers.exportBook(variant, tables, langs, ccy && !ccy.closest('[hidden]') ? ccy.value : null);
  };
}

// The comparison sheets ({name, name_en, ready}): those run on the exported
// case are written with the rest; the others are listed, to be run first.
export function setExportExtras(dialog, extras) {
  const list = dialog.querySelector('.sheet-extra');
  list.innerHTML = extras.map((s) => `
    <label class="check${s.ready ? '' : ' not-ready'}"><input type="checkbox" name="sheet" value="${esc(s.name)}"${s.ready ? ' checked' : ' disabled'}> ${bi(s.name, s.name_en)}${
      s.ready ? '' : ` <span class="muted small-text">${bi('请先运行', 'run it first')}</span>`}</label>`).join('');
}

// The currency of the results: the display currency of the last run (its
// currency record: code, and the model's money when that is not yuan in 万)
// or the model currency; no choice when the results are in the model currency.
export function setExportCurrency(dialog, ccy) {
  const box = dialog.querySelector('.export-ccy');
  const model = (ccy && ccy.model && ccy.model.ccy) || 'CNY';
  box.hidden = !ccy || !ccy.code || ccy.code === model;
  if (box.hidden) return;
  box.querySelector('.ccy-choices').innerHTML = `
    <label class="radio"><input type="radio" name="ccy" value="${esc(ccy.code)}" checked> ${bi('计价货币', 'Display currency')} ${esc(ccy.code)}</label>
    <label class="radio"><input type="radio" name="ccy" value="${esc(model)}"> ${bi('模型货币', 'Model currency')} ${esc(model)}</label>`;
}

export function setExportResult(dialog, kind, text, path) {
  const box = dialog.querySelector('.export-result');
  box.className = 'export-result ' + kind;
  box.hidden = false;
  box.innerHTML = path
    ? `${bi('已写入', 'Written to')}<code class="path">${esc(path)}</code>`
    : esc(text);
}
