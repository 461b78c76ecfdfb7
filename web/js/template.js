// Message templates: a text with {name} slots (the back end's messages, the
// page's own texts with a count or a name in them) filled with its arguments.

// Fills every {name} slot of `template` with `args[name]` in one pass: a slot
// without an argument (none given, or undefined) stays as written, and the
// braces of an argument's own text are not read again.
export function fill(template, args) {
  const given = args && typeof args === 'object' ? args : {};
  return String(template ?? '').replace(/\{(\w+)\}/g, (slot, name) =>
    (Object.prototype.hasOwnProperty.call(given, name) && given[name] !== undefined ? String(given[name]) : slot));
}
