// The one end-to-end harness: the program under test, its browser mode on a
// free loopback port with its own home and data folders, Debian's chromium
// driven by playwright-core, and the page helpers of the page tests.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const program = process.env.TREVNA_PROGRAM || process.env.TREVNA_BIN || join(root, 'build', 'trevna');
export const shotDir = process.env.TREVNA_SHOT_DIR || join(root, 'build', 'e2e-screenshots');
const chromiumPath = process.env.CHROMIUM_PATH || '/usr/bin/chromium';

// The page loads its chart library from web/vendor/, which the build fills
// from node_modules; a fresh checkout may not have it yet.
if (!existsSync(join(root, 'web', 'vendor', 'chart.umd.js'))) {
  execFileSync('bash', [join(root, 'scripts', 'vendor-web')], { stdio: 'inherit' });
}

export const SIZES = { large: { width: 1460, height: 940 }, small: { width: 1180, height: 720 } };

const CHROMIUM_FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// A home with a Desktop and a data folder of its own, so that profiles and the
// autosaved session of a test never touch the user's.
function privateHome() {
  const home = mkdtempSync(join(tmpdir(), 'trevna-e2e-'));
  mkdirSync(join(home, 'Desktop'));
  return home;
}

// The program's environment for `home` (a fresh private one by default, removed at exit).
export function privateEnv(home = '') {
  let folder = home;
  if (!folder) {
    folder = privateHome();
    process.once('exit', () => rmSync(folder, { recursive: true, force: true }));
  }
  return {
    ...process.env,
    HOME: folder,
    XDG_DATA_HOME: join(folder, 'data'),
    // No exchange-rate service on a test machine: fail fast to the fallback rate.
    TREVNA_FX_BASE: process.env.TREVNA_FX_BASE || 'http://127.0.0.1:9',
  };
}

// Starts `program [args] --serve --port 0` and resolves once it prints its
// address: {child, url, origin, port, token, stop()}.
export function startServe(args = [], env = privateEnv()) {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(program, [...args, '--serve', '--port', '0'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error('trevna --serve printed no address within 20 s: ' + out)); }, 20000);
    const onData = (chunk) => {
      out += chunk;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\/#token=([0-9a-f]{64})/.exec(out);
      if (!m) return;
      clearTimeout(timer);
      resolvePromise({
        child,
        url: m[0],
        origin: `http://127.0.0.1:${m[1]}`,
        port: Number(m[1]),
        token: m[2],
        stop: () => new Promise((done) => {
          if (child.exitCode !== null) return done(child.exitCode);
          child.once('exit', (code) => done(code));
          child.kill('SIGTERM');
        }),
      });
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', (chunk) => { out += chunk; });
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`trevna --serve ended (${code}) before printing its address: ${out}`)); });
  });
}

export function launchBrowser() {
  return chromium.launch({ executablePath: chromiumPath, headless: true, args: CHROMIUM_FLAGS });
}

// One app, one browser and one page; `stop` ends them and removes the folders.
// `args` go before --serve (a project file to start on).
export async function startApp(size = SIZES.large, args = []) {
  const home = privateHome();
  const { child, url } = await startServe(args, privateEnv(home));
  const browser = await launchBrowser();
  const page = await browser.newPage({ viewport: size });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.state !== 'loading', null, { timeout: 30000 });
  const state = await page.evaluate(() => document.body.dataset.state);
  if (state !== 'ready') throw new Error('page state ' + state + ': ' + (await page.textContent('#error-banner')));
  return {
    page, home, url, problems,
    async stop() {
      await browser.close().catch(() => {});
      child.kill('SIGTERM');
      rmSync(home, { recursive: true, force: true });
    },
  };
}

export async function screenshot(page, name) {
  mkdirSync(shotDir, { recursive: true });
  await page.screenshot({ path: join(shotDir, name + '.png') });
}

// Types a form text the way a user does and lets the page recompute.
export async function setField(page, key, text) {
  const input = page.locator(`#f-${key}`);
  if ((await input.evaluate((n) => n.tagName)) === 'SELECT') await input.selectOption(text);
  else await input.fill(text);
}

export async function cardText(page, key) {
  return (await page.textContent(`[data-card="${key}"] .c-text`)).trim();
}

// Waits until a card shows a text other than `before`.
export async function cardChanges(page, key, before) {
  await page.waitForFunction(([k, b]) => {
    const node = document.querySelector(`[data-card="${k}"] .c-text`);
    return node && node.textContent.trim() !== b;
  }, [key, before], { timeout: 30000 });
  return cardText(page, key);
}

export async function openTab(page, name) {
  await page.click(`[data-tab="${name}"]`);
}
