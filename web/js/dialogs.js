// The file buttons, the profiles dialog and the export dialog, and the
// browser's own file picker. The view never calls the bridge:
// js/project_control.js binds its handlers and hands it what to show.
import * as files from './files.js';
import * as status from './status.js';

const dlg = { profiles: null, exportDlg: null };

// Takes the dialogs and wires the file buttons and the dialogs' controls to
// `handlers`: {open, save, saveAs, profiles, exportOpen} of the buttons;
// {saveProfile(name, overwrite), loadProfile(id), deleteProfile(id, name),
// reloadProfiles()} of the profiles; exportBook(variant, tables, langs, ccy).
export function init(handlers) {
  dlg.profiles = document.getElementById('profiles-dialog');
  dlg.exportDlg = document.getElementById('export-dialog');
  document.getElementById('btn-open').onclick = handlers.open;
  document.getElementById('btn-save').onclick = handlers.save;
  document.getElementById('btn-save-as').onclick = handlers.saveAs;
  document.getElementById('btn-profiles').onclick = handlers.profiles;
  document.getElementById('btn-export').onclick = handlers.exportOpen;
  for (const dialog of [dlg.profiles, dlg.exportDlg]) {
    dialog.querySelector('.dlg-close').onclick = () => dialog.close();
  }
  files.setupProfiles(dlg.profiles);
  files.bindProfiles({ save: handlers.saveProfile, load: handlers.loadProfile, remove: handlers.deleteProfile });
  files.bindProfileList(handlers.reloadProfiles);
  files.bindExport(handlers.exportBook);
}

// The browser's file picker for a project file: `onFile(file)` gets the file chosen.
export function pickProjectFile(onFile) {
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = '.trevnamodel,.json';
  input.onchange = () => {
    const file = input.files && input.files[0];
    if (file) onFile(file);
  };
  input.click();
}

// ---------- profiles ----------
export function showProfiles() {
  dlg.profiles.showModal();
}

export function focusProfileName() {
  dlg.profiles.querySelector('input[name="name"]').focus();
}

export function clearProfileName() {
  dlg.profiles.querySelector('input[name="name"]').value = '';
}

export function closeProfiles() {
  dlg.profiles.close();
}

export function renderProfiles(items) {
  files.renderProfiles(dlg.profiles, items);
}

export function confirmOverwrite(name) {
  files.confirmOverwrite(dlg.profiles, name);
}

// ---------- export ----------
// The dialog's choices: the sheets, the languages of a language pair, and the pair's first two languages.
export function setupExport(sheets, languages, defaults) {
  files.setupExport(dlg.exportDlg, sheets, languages, defaults);
}

export function hideExportResult() {
  dlg.exportDlg.querySelector('.export-result').hidden = true;
}

// Opens the dialog with the comparison sheets ({name, name_en, ready}) listed.
export function showExport(extras, ccy) {
  files.setExportExtras(dlg.exportDlg, extras);
  files.setExportCurrency(dlg.exportDlg, ccy);
  dlg.exportDlg.showModal();
  dlg.exportDlg.querySelector('#btn-do-export').focus();
}

export function closeExport() {
  dlg.exportDlg.close();
}

// While the workbook is written: the button disabled and a progress
// indicator; returns the function that ends both.
export function exportStarted() {
  const button = dlg.exportDlg.querySelector('#btn-do-export');
  button.disabled = true;
  hideExportResult();
  const stop = status.progress(dlg.exportDlg.querySelector('.dlg-actions'), '正在写入工作簿…', 'Writing the workbook…');
  return () => {
    stop();
    button.disabled = false;
  };
}

export function showExportResult(kind, text, path) {
  files.setExportResult(dlg.exportDlg, kind, text, path);
}
