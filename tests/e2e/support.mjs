// Shared pieces of the end-to-end tests: the program under test, its browser
// mode on a free port, and Debian's chromium driven by playwright-core.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const program = process.env.TREVNA_PROGRAM;
if (!program) throw new Error('TREVNA_PROGRAM names the program under test');

const CHROMIUM_FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// The program's environment with a home and data folder of its own, so that
// profiles and the autosaved session of a test never touch the user's.
export function privateEnv() {
  const home = mkdtempSync(join(tmpdir(), 'trevna-e2e-'));
  process.once('exit', () => rmSync(home, { recursive: true, force: true }));
  return { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), TREVNA_FX_BASE: 'http://127.0.0.1:9' };
}

// Starts `program --serve --port 0` and resolves once it prints its address.
export function startServe(extraArgs = []) {
  const child = spawn(program, ['--serve', '--port', '0', ...extraArgs], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: privateEnv(),
  });
  let output = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`no address printed within 20 s:\n${output}`));
    }, 20000);
    const read = (chunk) => {
      output += chunk;
      const found = output.match(/http:\/\/127\.0\.0\.1:(\d+)\/#token=([0-9a-f]{64})/);
      if (!found) return;
      clearTimeout(timer);
      resolve({
        child,
        url: found[0],
        origin: `http://127.0.0.1:${found[1]}`,
        port: Number(found[1]),
        token: found[2],
        stop: () => new Promise((done) => {
          if (child.exitCode !== null) return done(child.exitCode);
          child.once('exit', (code) => done(code));
          child.kill('SIGTERM');
        }),
      });
    };
    child.stdout.on('data', read);
    child.stderr.on('data', (chunk) => { output += chunk; });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`the program ended (${code}) before printing its address:\n${output}`));
    });
  });
}

export function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_FLAGS });
}
