// The native window on a virtual display: it opens the page, the page
// completes its first compute, and a screenshot is kept for CI; the report
// prints from the window.
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { chmodSync, copyFileSync, cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { privateEnv, program } from './page/harness.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

const screenshot = process.env.TREVNA_SCREENSHOT || 'window-smoke.png';

test('the window shows the first computed result', () => {
  const run = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', program, '--smoke', '--screenshot', screenshot], {
    encoding: 'utf8',
    timeout: 90000,
    env: { ...privateEnv(), GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1' },
  });
  assert.equal(run.status, 0, `${run.stdout}\n${run.stderr}`);
  assert.match(run.stdout, /SMOKE OK/);
  const png = readFileSync(screenshot);
  assert.deepEqual([...png.subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
  // The view fills the window at its opening size.
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1460, 940]);
});

test('without a display the program points to the browser mode', () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const run = spawnSync(program, [], { encoding: 'utf8', timeout: 30000, env });
  assert.equal(run.status, 1);
  assert.match(run.stderr, /--serve/);
  assert.equal(run.stderr.trim().split('\n').length, 1, run.stderr);
});

test('the window prints the report: with TREVNA_PRINT_TO set, to a PDF of several pages', async () => {
  // A copy of the program (and its window program) beside a copy of the
  // page, whose extra module presses "Report" once the first result is shown.
  const folder = mkdtempSync(join(tmpdir(), 'trevna-window-print-'));
  try {
    for (const [from, to] of [[program, 'trevna'], [join(dirname(program), 'trevna-shell'), 'trevna-shell']]) {
      copyFileSync(from, join(folder, to));
      chmodSync(join(folder, to), 0o755);
    }
    cpSync(join(root, 'web'), join(folder, 'web'), { recursive: true });
    writeFileSync(join(folder, 'web', 'press_report.js'), `
      await new Promise((done) => { const t = setInterval(() => { if (document.body.dataset.state === 'ready') { clearInterval(t); done(); } }, 100); });
      document.getElementById('btn-report').click();`);
    const index = join(folder, 'web', 'index.html');
    writeFileSync(index, readFileSync(index, 'utf8').replace('</body>', '<script type="module" src="press_report.js"></script></body>'));
    const pdf = join(folder, 'report.pdf');
    const run = spawn('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', join(folder, 'trevna')], {
      env: { ...privateEnv(), GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1', TREVNA_PRINT_TO: pdf },
      stdio: 'ignore',
      detached: true,
    });
    const whole = () => existsSync(pdf) && readFileSync(pdf).includes('%%EOF');
    for (let waited = 0; waited < 90000 && !whole(); waited += 250) await new Promise((r) => setTimeout(r, 250));
    // The window, its web processes and the virtual display end together.
    const ended = new Promise((r) => (run.exitCode === null ? run.once('exit', r) : r()));
    process.kill(-run.pid, 'SIGTERM');
    await ended;
    assert.ok(whole(), 'the report was printed to the PDF file');
    assert.equal(readFileSync(pdf).subarray(0, 5).toString(), '%PDF-');
    const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
    const pages = Number(/Pages:\s+(\d+)/.exec(info)[1]);
    assert.ok(pages > 1, `${pages} pages`);
    const [width, height] = /Page size:\s+([\d.]+) x ([\d.]+)/.exec(info).slice(1).map(Number);
    assert.ok(width > height, `A4 landscape, as the report is laid out: ${width} x ${height}`);
    assert.match(execFileSync('pdftotext', ['-f', '1', '-l', '1', pdf, '-'], { encoding: 'utf8' }), /100MW/);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
