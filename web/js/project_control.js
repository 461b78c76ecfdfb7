// The project files' controller (open, save, save as; in the browser mode the
// browser's file picker and a download), the profiles and the workbook
// export: the bridge's calls and what they change on the page. js/dialogs.js
// is the view.
import { call, transport } from './api.js';
import { esc } from './escape.js';
import { answerError, errorText, toastError } from './errors.js';
import * as lang from './lang.js';
import { bi } from './lang.js';
import * as form from './form.js';
import * as dialogs from './dialogs.js';
import * as status from './status.js';
import { download } from './download.js';
import { problemTexts } from './problems.js';
import { savedValues } from './values.js';
import { S } from './state.js';

// What the controller does for this module.
const hooks = {
  loadValues: async () => {},
  setDirty: () => {},
  flushCompute: async () => {}, // computes a change still waiting for its compute
  loaded: () => {}, // (kind 'project' | 'profile', name): values of a file or profile are on the form
};

export function init(given) {
  Object.assign(hooks, given);
  dialogs.init({
    open: openFile, save, saveAs, profiles: openProfiles, exportOpen: openExport,
    saveProfile, loadProfile, deleteProfile, reloadProfiles, exportBook: doExport,
  });
}

// Saving or exporting what the screen shows needs a valid form: otherwise the
// first invalid field is shown and named, and nothing is written.
export function refuseInvalid() {
  const key = form.firstInvalid();
  if (!key && S.failed) {
    status.toast('error', bi('最近一次计算未成功，未保存也未导出，请先修正横幅中的问题', 'The last compute failed; nothing was saved or exported. Fix the problems in the banner first'), 8000);
    return true;
  }
  if (!key) return false;
  form.focusField(key);
  const problem = form.fieldProblem(key);
  const [main] = problem ? problemTexts(problem) : [''];
  status.toast('error', `${bi('表单有无效取值，未保存也未导出，请先修正', 'The form has an invalid value; nothing was saved or exported. Fix it first')} · ${esc(main)}`, 8000);
  return true;
}

// In the browser mode a project is opened through the browser's own file
// picker (its text goes to the back end for the same checks as the window's
// dialog) and saved as a download named after the project.
const browserFiles = transport === 'http';

function openFileNotice(detail) {
  status.toast('error', `${bi('无法打开项目文件', 'Could not open the project file')}：${esc(detail)}`, 8000);
}

async function openedProject(res) {
  if (!res.ok) { openFileNotice(answerError(res)); return; }
  await hooks.loadValues(res.values);
  S.fileName = res.name;
  hooks.setDirty(false);
  hooks.loaded('project', res.name);
  status.toast('ok', `${bi('已打开', 'Opened')} <b>${esc(res.name)}</b>`);
}

async function openPickedFile(file) {
  try {
    const text = await file.text();
    await openedProject(await call('open_project_text', file.name, text));
  } catch (error) { openFileNotice(errorText(error)); }
}

async function downloadProject() {
  try {
    const res = await call('project_download', savedValues());
    if (!res.ok) { toastError(res); return; }
    download(new Blob([res.text], { type: 'application/json' }), res.name);
    S.fileName = res.name;
    hooks.setDirty(false);
    status.toast('ok', `${bi('已下载', 'Downloaded')} <b>${esc(res.name)}</b>`);
  } catch (error) { toastError(error); }
}

export async function openFile() {
  if (browserFiles) { dialogs.pickProjectFile(openPickedFile); return; }
  try {
    const res = await call('open_file');
    if (res.cancelled) return;
    await openedProject(res);
  } catch (error) { openFileNotice(errorText(error)); }
}

export async function saveAs() {
  if (refuseInvalid()) return;
  if (browserFiles) { await downloadProject(); return; }
  try {
    const res = await call('save_to_file', savedValues());
    if (res.cancelled) return;
    if (!res.ok) { toastError(res); return; }
    S.fileName = res.name;
    hooks.setDirty(false);
    status.toast('ok', `${bi('已保存', 'Saved')} <code>${esc(res.path)}</code>`);
  } catch (error) { toastError(error); }
}

export async function save() {
  if (refuseInvalid()) return;
  if (!S.fileName || browserFiles) { await saveAs(); return; }
  try {
    const res = await call('save_current', savedValues());
    if (!res.ok) {
      // Without a named file the back end asks for save-as.
      if (res.code === 'needs_save_as') { await saveAs(); return; }
      toastError(res);
      return;
    }
    S.fileName = res.name;
    hooks.setDirty(false);
    status.toast('ok', `${bi('已保存', 'Saved')} <b>${esc(res.name)}</b> · ${esc(res.savedAt)}`);
  } catch (error) { toastError(error); }
}

// ---------- profiles ----------
async function reloadProfiles() {
  try {
    const res = await call('profiles');
    dialogs.renderProfiles((res && res.items) || []);
    if (res && res.damaged && res.damaged.length) {
      status.toast('warn', `${bi('损坏的方案文件已移到一旁', 'Damaged profile files were set aside')}：${esc(res.damaged.join('、'))}`, 8000);
    }
  } catch (error) { toastError(error); }
}

function openProfiles() {
  dialogs.showProfiles();
  reloadProfiles();
  dialogs.focusProfileName();
}

async function saveProfile(name, overwrite = false) {
  try {
    const res = await call('save_profile', name, savedValues(), overwrite);
    if (!res.ok && res.exists) {
      // Replacing a saved profile is asked first.
      dialogs.confirmOverwrite(name);
      return;
    }
    if (!res.ok) { toastError(res); return; }
    dialogs.clearProfileName();
    status.toast('ok', `${bi('方案已保存', 'Profile saved')}：<b>${esc(res.item.name)}</b>`);
    await reloadProfiles();
  } catch (error) { toastError(error); }
}

async function loadProfile(id) {
  try {
    const res = await call('load_profile', id);
    if (!res.ok) { toastError(res); return; }
    dialogs.closeProfiles();
    await hooks.loadValues(res.values);
    hooks.setDirty(true);
    hooks.loaded('profile', res.name);
    status.toast('ok', `${bi('已载入方案', 'Profile loaded')}：<b>${esc(res.name)}</b>`);
  } catch (error) { toastError(error); }
}

async function deleteProfile(id, name) {
  try {
    await call('delete_profile', id);
    status.toast('ok', `${bi('已删除方案', 'Profile deleted')}：<b>${esc(name)}</b>`);
    await reloadProfiles();
  } catch (error) { toastError(error); }
}

// ---------- export ----------
// The workbook's own sheets (parameters, key metrics) come first, then the page's tables.
function exportSheets() {
  return S.schema.sheets.concat(S.schema.tables).map((t) => ({ name: t.name, name_en: t.name_en }));
}

// The export dialog's choices for the schema and the interface languages.
export function setupExportDialog() {
  const labels = S.schema.choices.ui_lang || [];
  const languages = [{ code: 'zh', label: '中文 (zh)' }].concat(labels.map((label) => ({ code: lang.langCode(label, ''), label: form.languageLabel(label) })))
    .filter((l, i, all) => l.code && all.findIndex((x) => x.code === l.code) === i);
  const sub = lang.langCode(form.getValue('ui_lang2'), 'en');
  dialogs.setupExport(exportSheets(), languages, {
    lang1: lang.langCode(form.getValue('ui_lang'), 'zh'),
    lang2: sub === 'none' ? 'en' : sub,
  });
}

export async function openExport() {
  if (refuseInvalid()) return;
  dialogs.hideExportResult();
  // The comparison sheets run on this case are written with the rest; the others are listed to run first.
  const extras = await call('export_sheets').catch(() => null);
  dialogs.showExport(extras && extras.ok ? extras.sheets : [], S.result && S.result.ccy);
}

async function doExport(variant, tablesWanted, langs, ccy) {
  // A value typed a moment ago is computed before the workbook is written.
  await hooks.flushCompute();
  if (refuseInvalid()) { dialogs.closeExport(); return; }
  const done = dialogs.exportStarted();
  try {
    const res = await call('export', variant, tablesWanted, langs, ccy);
    if (res.ok) {
      dialogs.showExportResult('ok', '', res.path);
      status.toast('ok', `${bi('已导出', 'Exported')} <code>${esc(res.path)}</code>`, 7000);
    } else dialogs.showExportResult('error', answerError(res));
  } catch (error) {
    dialogs.showExportResult('error', errorText(error));
  } finally {
    done();
  }
}
