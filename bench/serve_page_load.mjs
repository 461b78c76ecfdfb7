// The browser mode from start to the first figure: starts `trevna --serve`,
// opens its address in headless Chromium (already running, as a user's browser
// is) and waits until the page shows the default compute's cards. Prints each
// run and the median; exits 1 when the median is above the 0.6 s goal.
//   node bench/serve_page_load.mjs [RUNS]     (TREVNA_PROGRAM names the program)
import { launchBrowser, startServe } from '../tests/e2e/page/harness.mjs';

const runs = Number(process.argv[2] || 7);
const goalMs = 600;
const browser = await launchBrowser();
const times = [];
for (let i = 0; i < runs; i += 1) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const start = performance.now();
  const serve = await startServe();
  await page.goto(serve.url);
  await page.waitForSelector('body[data-state="ready"] .card .value', { timeout: 30000 });
  const ms = performance.now() - start;
  times.push(ms);
  console.log(`run ${i + 1}: ${ms.toFixed(0)} ms`);
  await context.close();
  await serve.stop();
}
await browser.close();
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`median ${median.toFixed(0)} ms, best ${times[0].toFixed(0)} ms, worst ${times.at(-1).toFixed(0)} ms (goal ${goalMs} ms)`);
process.exit(median <= goalMs ? 0 : 1);
