// The native window on a virtual display: it opens the page, the page
// completes its first compute, and a screenshot is kept for CI.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { privateEnv, program } from './page/harness.mjs';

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
