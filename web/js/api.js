// The page's only door to the bridge. In the native window the shell injects
// window.trevna.call(op, ...args); in browser mode the loopback HTTP shell
// answers POST /api/<op> with a JSON array of arguments and the run's token.
const TOKEN_KEY = 'trevna-token';

function takeToken() {
  const fromHash = new URLSearchParams(location.hash.slice(1)).get('token');
  if (fromHash) {
    try { sessionStorage.setItem(TOKEN_KEY, fromHash); } catch { /* storage may be off */ }
    history.replaceState(null, '', location.pathname + location.search);
    return fromHash;
  }
  try { return sessionStorage.getItem(TOKEN_KEY) || ''; } catch { return ''; }
}

const token = (window.trevna && typeof window.trevna.call === 'function') ? '' : takeToken();

async function httpCall(op, args, keepalive) {
  const response = await fetch('/api/' + encodeURIComponent(op), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Trevna-Token': token },
    body: JSON.stringify(args),
    keepalive,
  });
  const text = await response.text();
  let body;
  try { body = JSON.parse(text); } catch { throw new Error(text || response.statusText); }
  if (!response.ok) throw new Error((body && body.error) || response.statusText);
  return body;
}

export function call(op, ...args) {
  if (window.trevna && typeof window.trevna.call === 'function') return window.trevna.call(op, ...args);
  return httpCall(op, args, false);
}

// For the last call while the page goes away: the request outlives the page.
export function callOnExit(op, ...args) {
  if (window.trevna && typeof window.trevna.call === 'function') return window.trevna.call(op, ...args);
  return httpCall(op, args, true);
}
