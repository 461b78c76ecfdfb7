// The one escape helper: every text that goes into HTML passes through esc().
const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function esc(value) {
  return String(value ?? '').replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

// Escaped text with its line breaks kept.
export function escLines(value) {
  return esc(value).replace(/\n/g, '<br>');
}

