// The one module that talks to the back end. In the native window the shell
// injects window.trevna.call; in a browser the calls go over HTTP to
// `trevna --serve`, with the run's token that the start address carries.

const TOKEN_KEY = 'trevna.token';

function takeToken() {
  const fromAddress = new URLSearchParams(location.hash.slice(1)).get('token');
  if (fromAddress) {
    sessionStorage.setItem(TOKEN_KEY, fromAddress);
    // Keep the token out of the address bar, bookmarks and copied links.
    history.replaceState(null, '', location.pathname + location.search);
    return fromAddress;
  }
  return sessionStorage.getItem(TOKEN_KEY) || '';
}

const injected = window.trevna && typeof window.trevna.call === 'function' ? window.trevna : null;
const token = injected ? '' : takeToken();

async function callOverHttp(op, args, keepalive = false) {
  const response = await fetch(`/api/${encodeURIComponent(op)}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Trevna-Token': token },
    body: JSON.stringify(args),
    keepalive,
  });
  let body = null;
  try {
    body = await response.json();
  } catch {
    // Not JSON: reported by status below.
  }
  if (!response.ok) {
    // The failure's code and arguments travel with its text, as in the window.
    const failure = new Error(body && typeof body.error === 'string' ? body.error : `HTTP ${response.status}`);
    if (body && typeof body.code === 'string') Object.assign(failure, { code: body.code, args: body.args || {} });
    throw failure;
  }
  return body;
}

// Calls a bridge operation with positional arguments. Resolves with its
// result; rejects with the failure's message.
export function call(op, ...args) {
  return injected ? injected.call(op, ...args) : callOverHttp(op, args);
}

// A call made while the page goes away (tab closed, reload): in a browser the
// request is kept alive so that it still reaches the server.
export function callOnExit(op, ...args) {
  return injected ? injected.call(op, ...args) : callOverHttp(op, args, true);
}

export const transport = injected ? 'window' : 'http';
