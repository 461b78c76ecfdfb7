// Undo and redo over what the user changes on the page: the form, presets,
// the solver's "apply", the decision table's edits and the own scenarios.
// Each step keeps the state before and after it (snapshots of the saved
// values) and a short description for the buttons' tooltips. The history
// lives as long as the page: it survives tab switches, not a reload.

const LIMIT = 200;
const past = [];
const future = [];
let current = null;
let listener = () => {};

// Comparable text of a snapshot.
function keyOf(snapshot) {
  return JSON.stringify(snapshot);
}

// Called with {undo, redo} (the next steps' descriptions, or null) whenever they change.
export function onChange(handler) {
  listener = handler;
  notify();
}

function notify() {
  listener({ undo: past.length ? past[past.length - 1].label : null, redo: future.length ? future[future.length - 1].label : null });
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

// Records a step to `snapshot`, described by `label(before, after)`; nothing
// when the state did not change. A new step drops the steps undone before it.
export function record(snapshot, label) {
  if (current === null) { current = snapshot; return false; }
  if (keyOf(snapshot) === keyOf(current)) return false;
  past.push({ before: current, after: snapshot, label: typeof label === 'function' ? label(current, snapshot) : label });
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
