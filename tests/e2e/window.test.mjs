// The native window on a virtual display: it opens the page, the page
// completes its first compute, and a screenshot is kept for CI; the report
// prints from the window.
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { chmodSync, copyFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { privateEnv, program, shotDir } from './page/harness.mjs';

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

test('in the window a real chart saves a PNG and copies it, and a message the bridge cannot take is answered', async () => {
  // As above, a copy of the program beside a copy of the page, whose extra
  // module sends what the bridge must refuse, presses "Copy" and "Save PNG"
  // on the cumulative cash-flow chart, and hands its findings back as the
  // text of one more saved "picture" (the PNG signature, then JSON).
  const folder = mkdtempSync(join(tmpdir(), 'trevna-window-picture-'));
  try {
    for (const [from, to] of [[program, 'trevna'], [join(dirname(program), 'trevna-shell'), 'trevna-shell']]) {
      copyFileSync(from, join(folder, to));
      chmodSync(join(folder, to), 0o755);
    }
    cpSync(join(root, 'web'), join(folder, 'web'), { recursive: true });
    writeFileSync(join(folder, 'web', 'press_pictures.js'), `
      await new Promise((done) => { const t = setInterval(() => { if (document.body.dataset.state === 'ready') { clearInterval(t); done(); } }, 100); });
      const findings = {};
      const codeOf = (p) => p.then(() => 'answered ok', (error) => error.code || error.message);
      findings.tooLarge = await codeOf(window.trevna.call('compute', { project_name: 'A'.repeat(25 << 20) }));
      findings.byteList = await codeOf(window.trevna.call('save_picture', 'old.png', new Array(46000).fill(137)));
      findings.garbled = await codeOf(window.trevna.call('compute', { project_name: 'a\\ud800' }));
      const toast = async (press) => {
        const before = document.querySelectorAll('.toast').length;
        press.click();
        for (let i = 0; i < 200 && document.querySelectorAll('.toast').length === before; i++) await new Promise((r) => setTimeout(r, 100));
        const shown = [...document.querySelectorAll('.toast')].slice(before)[0];
        return shown ? shown.className.replace('toast', '').trim() : 'no answer';
      };
      document.querySelector('[data-tab="overview"]').click();
      await new Promise((r) => setTimeout(r, 500));
      const box = document.querySelector('.chart-box:has(#chart-cumulative)');
      findings.copy = await toast(box.querySelector('[data-chart="copy"]'));
      findings.save = await toast(box.querySelector('[data-chart="save"]'));
      const text = new TextEncoder().encode(JSON.stringify(findings));
      const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...text]);
      await window.trevna.call('save_picture', 'findings.png', btoa(String.fromCharCode(...png)));`);
    const index = join(folder, 'web', 'index.html');
    writeFileSync(index, readFileSync(index, 'utf8').replace('</body>', '<script type="module" src="press_pictures.js"></script></body>'));
    const saved = join(folder, 'saved');
    mkdirSync(saved);
    const findingsFile = join(saved, 'findings.png');
    const run = spawn('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', join(folder, 'trevna')], {
      env: { ...privateEnv(), GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1', TREVNA_SAVE_TO: saved },
      stdio: 'ignore',
      detached: true,
    });
    for (let waited = 0; waited < 90000 && !existsSync(findingsFile); waited += 250) await new Promise((r) => setTimeout(r, 250));
    const ended = new Promise((r) => (run.exitCode === null ? run.once('exit', r) : r()));
    process.kill(-run.pid, 'SIGTERM');
    await ended;
    assert.ok(existsSync(findingsFile), 'the page handed back its findings');
    const findings = JSON.parse(readFileSync(findingsFile).subarray(8).toString('utf8'));
    assert.deepEqual(findings, {
      tooLarge: 'request.too_large',
      byteList: 'request.json_limit',
      garbled: 'request.bad_json',
      copy: 'ok',
      save: 'ok',
    });
    // The chart's picture with its title, as large as a real chart is.
    const chart = join(saved, '累计净现金流与回收点.png');
    mkdirSync(shotDir, { recursive: true });
    copyFileSync(chart, join(shotDir, 'window-chart.png'));
    const bytes = readFileSync(chart);
    assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], 'a PNG file');
    assert.ok(bytes.length > 20000, `${bytes.length} bytes`);
    assert.ok(bytes.readUInt32BE(16) > 400 && bytes.readUInt32BE(20) > 200, 'the chart at its drawn size');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
