// The one escape helper: every text that goes into HTML passes through esc().
const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function esc(value) {
  return String(value ?? '').replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

// Escaped text with its line breaks kept.
export function escLines(value) {
  return esc(value).replace(/\n/g, '<br>');
}

// Some builder texts carry HTML character references (such as "O&amp;M"):
// turn the few standard ones back into characters before escaping again.
const REFERENCES = { '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&#39;': "'" };
export function decodeRefs(value) {
  return String(value ?? '').replace(/&(amp|lt|gt|quot|#39);/g, (m) => REFERENCES[m]);
}
