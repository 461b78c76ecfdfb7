// Undo and redo over what the user changes on the page: the form, presets,
// the solver's "apply", the decision table's edits and the own scenarios.
// Each step keeps the state before and after it (snapshots of the saved
// values) and how to describe it for the buttons' tooltips, rendered each
// time they are shown, so a step reads in the current language. The history
// lives as long as the page: it survives tab switches, not a reload.
// Below the history itself: the page's glue that records the user's changes
// as steps, undoes and redoes them on the form and shows them on the buttons.
import { tr } from './lang.js';
import * as form from './form.js';
import { fill } from './template.js';
import { choiceText, fieldLabel } from './schema_fields.js';
import { savedValues } from './values.js';
import { S } from './state.js';

const LIMIT = 200;
const past = [];
const future = [];
let current = null;
let listener = () => {};

// Comparable text of a snapshot.
function keyOf(snapshot) {
  return JSON.stringify(snapshot);
}

// A step's description in the current language.
function described(step) {
  return typeof step.label === 'function' ? step.label(step.before, step.after) : step.label;
}

// Called with {undo, redo} (the next steps' descriptions, or null) whenever
// they change or the language does (`refresh`).
export function onChange(handler) {
  listener = handler;
  notify();
}

function notify() {
  listener({ undo: past.length ? described(past[past.length - 1]) : null, redo: future.length ? described(future[future.length - 1]) : null });
}

// Shows the steps again, in the language now current.
export function refresh() {
  notify();
}

// Starts over from `snapshot` (a project opened, the page started).
export function reset(snapshot) {
  past.length = 0;
  future.length = 0;
  current = snapshot;
  notify();
}

// The state the history stands at.
export function state() {
  return current;
}

// Records a step to `snapshot`, described by `label(before, after)` (or a
// fixed text) whenever it is shown; nothing
// when the state did not change. A new step drops the steps undone before it.
export function record(snapshot, label) {
  if (current === null) { current = snapshot; return false; }
  if (keyOf(snapshot) === keyOf(current)) return false;
  past.push({ before: current, after: snapshot, label });
  if (past.length > LIMIT) past.shift();
  future.length = 0;
  current = snapshot;
  notify();
  return true;
}

// Steps back: the snapshot to put on the page, or null when there is none.
export function undo() {
  const step = past.pop();
  if (!step) return null;
  future.push(step);
  current = step.before;
  notify();
  return step.before;
}

// Steps forward again: the snapshot to put on the page, or null.
export function redo() {
  const step = future.pop();
  if (!step) return null;
  past.push(step);
  current = step.after;
  notify();
  return step.after;
}

// ---------- the page's steps ----------
// What the controller does for this glue: puts a complete set of values on
// the form (and computes), and marks the case changed.
const hooks = { loadValues: async () => {}, setDirty: () => {} };

export function init(given) {
  Object.assign(hooks, given);
  onChange(showHistory);
}

// What undo and redo move between: the saved values less the interface
// languages (a language is a view, not a change to the case).
export function snapshot() {
  const { ui_lang, ui_lang2, ...rest } = savedValues();
  return rest;
}

// Starts the history over from what the page holds now.
export function restart() {
  reset(snapshot());
}

// A step's description: the field and its old and new text, or what else changed.
function describeStep(before, after) {
  const same = (a, b) => JSON.stringify(a ?? '') === JSON.stringify(b ?? '');
  const keys = [...new Set([...Object.keys(before), ...Object.keys(after)])]
    .filter((k) => k !== 'decision_edits' && k !== 'own_scenarios' && !same(before[k], after[k]));
  const parts = [];
  if (keys.length === 1) {
    const key = keys[0];
    parts.push(`${fieldLabel(key)}: ${choiceText(key, before[key])} → ${choiceText(key, after[key])}`);
  }
  else if (keys.length > 1) parts.push(fill(tr('{0} 项参数', '{0} values'), { 0: keys.length }));
  if (!same(before.decision_edits, after.decision_edits)) parts.push(tr('决策表编辑', 'Decision table edit'));
  if (!same(before.own_scenarios, after.own_scenarios)) parts.push(tr('自定义情景', 'Own scenarios'));
  return parts.join(' · ');
}

let recordTimer = 0;
let pending = null; // {key, snap, label}: a change not yet recorded as a step
// Records what was changed at `key` as one step once the changes there pause
// (typing is gathered); a change elsewhere first records the one before it.
// `label` names the step, else it is described from the change.
export function noteChange(key, delay = 700, label = null) {
  if (pending && pending.key !== key) flushPending();
  pending = { key, snap: snapshot(), label };
  clearTimeout(recordTimer);
  recordTimer = setTimeout(flushPending, delay);
}

export function flushPending() {
  clearTimeout(recordTimer);
  recordTimer = 0;
  if (!pending) return;
  const { snap, label } = pending;
  pending = null;
  if (S.schema) record(snap, label || describeStep);
}

// Records a step made at once (a preset, a profile, the own scenarios).
export function recordNow(label = null) {
  flushPending();
  if (S.schema) record(snapshot(), label || describeStep);
}

let stepping = Promise.resolve();
// Undoes or redoes one step: the form (and the decision table, the own
// scenarios) go back to that step's state and are computed again.
export function stepHistory(which) {
  flushPending();
  stepping = stepping.then(async () => {
    const target = which === 'undo' ? undo() : redo();
    if (!target) return;
    await hooks.loadValues({ ...target, ui_lang: form.getValue('ui_lang'), ui_lang2: form.getValue('ui_lang2') });
    hooks.setDirty(true);
  });
  return stepping;
}

function showHistory({ undo: undoLabel, redo: redoLabel }) {
  const set = (button, label, zh, en, keys) => {
    button.disabled = !label;
    const what = label ? `${tr(zh, en)}: ${label}` : tr(zh === '撤销' ? '没有可撤销的操作' : '没有可重做的操作', en === 'Undo' ? 'Nothing to undo' : 'Nothing to redo');
    button.title = `${what} (${keys})`;
    button.setAttribute('aria-label', button.title);
  };
  set(document.getElementById('btn-undo'), undoLabel, '撤销', 'Undo', 'Ctrl+Z');
  set(document.getElementById('btn-redo'), redoLabel, '重做', 'Redo', 'Ctrl+Y');
}
