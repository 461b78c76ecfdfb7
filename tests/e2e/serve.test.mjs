// The browser mode in a real browser: the page, its bridge transport, and
// the requests it turns away.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, startServe } from './page/harness.mjs';

// A raw request, so the Host header can be anything.
function request(port, { method = 'POST', path = '/api/schema', headers = {}, body = '[]' } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path, headers }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => { text += chunk; });
      res.on('end', () => resolve({ status: res.statusCode, text }));
    });
    req.on('error', reject);
    req.end(method === 'POST' ? body : undefined);
  });
}

describe('trevna --serve', () => {
  let serve;
  let browser;
  before(async () => {
    serve = await startServe();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    assert.equal(await serve?.stop(), 0);
  });

  test('the page loads and shows the cards of the default compute', async () => {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(serve.url);
    await page.waitForSelector('body[data-state="ready"]', { timeout: 30000 });
    const shown = await page.$$eval('.card', (cards) => cards.map((card) => ({
      key: card.dataset.key,
      label: card.querySelector('.label').textContent,
      value: card.querySelector('.value').firstChild.textContent,
    })));
    const schema = await page.evaluate(async () => (await import('/js/api.js')).call('schema'));
    assert.deepEqual(shown.map((card) => card.key), schema.cards.map((card) => card.key));
    assert.ok(shown.length > 0);
    for (const card of shown) assert.notEqual(card.value, '', card.key);
    assert.equal(await page.title(), schema.appName);
    // The token leaves the address bar once the page has it.
    assert.equal(page.url(), `${serve.origin}/`);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('overlapping calls each resolve to their own reply; a failure rejects only its own', async () => {
    const page = await browser.newPage();
    await page.goto(serve.url);
    const { transport, settled } = await page.evaluate(async () => {
      const { call, transport } = await import('/js/api.js');
      const names = ['基准', '保守', '乐观'];
      const calls = [];
      for (let i = 0; i < 18; i++) {
        if (i % 6 === 5) calls.push(call(`no_such_operation_${i}`));
        else if (i % 6 === 4) calls.push(call('compute', {}));
        else calls.push(call('preset', names[i % 3]));
      }
      const outcomes = await Promise.all(calls.map((p) => p.then(
        (value) => ({ ok: true, value }), (error) => ({ ok: false, value: error.message }))));
      return { transport, settled: outcomes };
    });
    assert.equal(transport, 'http');
    const names = ['基准', '保守', '乐观'];
    settled.forEach((outcome, i) => {
      if (i % 6 === 5) {
        assert.equal(outcome.ok, false, `call ${i}`);
        assert.match(outcome.value, new RegExp(`no_such_operation_${i}$`), `call ${i}`);
      } else if (i % 6 === 4) {
        assert.equal(outcome.ok && outcome.value.ok, true, `call ${i}`);
        assert.ok(Array.isArray(outcome.value.cards), `call ${i}`);
      } else {
        assert.equal(outcome.ok && outcome.value.ok, true, `call ${i}`);
        assert.equal(outcome.value.values.scenario, names[i % 3], `call ${i}`);
      }
    });
    await page.close();
  });

  test('an API call without the token or for another host is refused', async () => {
    const host = `127.0.0.1:${serve.port}`;
    const token = serve.token;
    const wrong = token.replace(/^./, token[0] === 'a' ? 'b' : 'a');
    const cases = [
      { name: 'no token', headers: { Host: host }, status: 403 },
      { name: 'wrong token', headers: { Host: host, 'X-Trevna-Token': wrong }, status: 403 },
      { name: 'foreign host', headers: { Host: `evil.example:${serve.port}`, 'X-Trevna-Token': token }, status: 403 },
      { name: 'foreign host, page', method: 'GET', path: '/', headers: { Host: `evil.example:${serve.port}` }, status: 403 },
      { name: 'outside the web folder', method: 'GET', path: '/%2e%2e/CMakeLists.txt', headers: { Host: host }, status: 404 },
      { name: 'allowed', headers: { Host: `localhost:${serve.port}`, 'X-Trevna-Token': token }, status: 200 },
    ];
    for (const c of cases) {
      const answer = await request(serve.port, c);
      assert.equal(answer.status, c.status, `${c.name}: ${answer.text}`);
    }
  });

  test('a page of another site cannot call the bridge', async () => {
    // Another origin on this machine, the way a foreign page reaches loopback.
    const foreign = http.createServer((req, res) => {
      res.setHeader('Content-Type', 'text/html');
      res.end('<!doctype html><title>other</title>');
    });
    await new Promise((done) => foreign.listen(0, '127.0.0.1', done));
    try {
      const page = await browser.newPage();
      await page.goto(`http://127.0.0.1:${foreign.address().port}/`);
      const outcome = await page.evaluate(async (target) => {
        try {
          const res = await fetch(`${target}/api/schema`, { method: 'POST', body: '[]' });
          return `status ${res.status}`;
        } catch (error) {
          return `blocked: ${error.message}`;
        }
      }, serve.origin);
      assert.match(outcome, /^(status 403|blocked: )/);
      await page.close();
    } finally {
      foreign.close();
    }
  });
});

test('quit answers at once and the browser mode ends with status 0', async () => {
  const serve = await startServe();
  const exited = new Promise((done) => serve.child.once('exit', (code) => done(code)));
  const answer = await request(serve.port, {
    path: '/api/quit', headers: { Host: `127.0.0.1:${serve.port}`, 'X-Trevna-Token': serve.token },
  });
  assert.equal(answer.status, 200);
  assert.deepEqual(JSON.parse(answer.text), { ok: true });
  assert.equal(await exited, 0);
});
