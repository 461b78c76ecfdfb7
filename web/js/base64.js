// Bytes as base64 text (the standard alphabet with "=" padding): how binary
// data such as a chart picture crosses the window's bridge, one JSON text
// instead of a list of numbers.

// Characters per String.fromCharCode call: far below the engines' argument limits.
const CHUNK = 0x8000;

export function base64Of(bytes) {
  let binary = '';
  for (let at = 0; at < bytes.length; at += CHUNK) {
    binary += String.fromCharCode.apply(null, bytes.subarray(at, at + CHUNK));
  }
  return btoa(binary);
}
