// The Risk tab (a Monte Carlo run with its table, histogram and exceedance
// curve, progress and cancel) and the user's own scenarios beside the presets.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { startApp, openTab, screenshot } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

test('a risk run shows every metric with its histogram and exceedance curve', async () => {
  const { page } = app;
  await openTab(page, 'risk');
  await page.waitForSelector('.risk-inputs tbody tr');
  assert.equal(await page.locator('.risk-inputs tbody tr').count(), 5);
  await page.fill('.r-runs', '2000');
  await page.click('.r-run');
  await page.waitForSelector('[data-compare="risk"] tbody tr', { timeout: 60000 });
  assert.equal(await page.locator('[data-compare="risk"] tbody tr').count(), 6);
  const hist = await page.evaluate(() => {
    const chart = window.Chart.getChart(document.getElementById('chart-risk-hist'));
    const curve = window.Chart.getChart(document.getElementById('chart-risk-exceed'));
    return [chart.data.datasets[0].data.reduce((a, b) => a + b, 0), curve.data.datasets[0].data.length];
  });
  assert.equal(hist[0], 2000);
  assert.equal(hist[1], 99);
  await screenshot(page, 'risk-1460x940');
  await page.click('#risk-metric [data-metric="min_dscr"]');
  assert.match(await page.textContent('.r-below-dscr'), /%/);
  // Each share says how many runs it is taken over.
  assert.match(await page.textContent('.r-below-irr'), /2,000/);
  // The lender's case: P90 (the low value) of a return, P10 (the high value) of the LCOE.
  const marked = (metric) => page.$eval(`[data-compare="risk"] tr[data-metric="${metric}"]`,
    (row) => [...row.querySelectorAll('td')].findIndex((td) => td.classList.contains('lender-case')));
  assert.equal(await marked('project_irr'), 5);
  assert.equal(await marked('min_dscr'), 5);
  assert.equal(await marked('lcoe'), 3);
  // Every histogram names its bins with labels that differ.
  for (const metric of ['project_irr', 'equity_irr', 'project_npv', 'equity_npv', 'min_dscr', 'lcoe']) {
    await page.click(`#risk-metric [data-metric="${metric}"]`);
    const labels = await page.evaluate(() => window.Chart.getChart(document.getElementById('chart-risk-hist')).data.labels);
    assert.equal(new Set(labels).size, labels.length, `${metric}: ${labels.join(' ')}`);
  }
  assert.deepEqual(app.problems, []);
});

test('a long run shows its progress and can be cancelled', async () => {
  const { page } = app;
  await page.fill('.r-runs', '1000000');
  await page.click('.r-run');
  await page.waitForSelector('.risk-progress:not([hidden])');
  await page.click('.r-cancel');
  await page.waitForSelector('.risk-progress', { state: 'hidden' });
  assert.equal(await page.locator('.r-run').isDisabled(), false);
});

test('an own scenario is compared next to the presets', async () => {
  const { page } = app;
  await openTab(page, 'scenarios');
  await page.waitForSelector('[data-compare="scenarios"] tbody tr', { timeout: 30000 });
  // Inputs without effect on the model are not offered; whole numbers are.
  assert.equal(await page.locator('.o-key option[value="fx_user_rate"]').count(), 0);
  assert.equal(await page.locator('.o-key option[value="debt_tenor"]').count(), 1);
  await page.fill('.o-name', 'tariff -10%');
  await page.selectOption('.o-key', 'benchmark_tariff');
  await page.selectOption('.o-op', 'pct');
  await page.fill('.o-value', '-10');
  await page.click('.o-save');
  await page.waitForFunction(() => document.querySelectorAll('[data-compare="scenarios"] tbody tr').length === 4, null, { timeout: 30000 });
  assert.match(await page.textContent('[data-compare="scenarios"] tbody tr:last-child th'), /tariff -10%/);
  await screenshot(page, 'own-scenarios-1460x940');
});

test('the current form and a saved profile side by side', async () => {
  const { page } = app;
  await page.click('#btn-profiles');
  await page.fill('#profiles-dialog input[name="name"]', 'case B');
  await page.click('#profiles-dialog .profile-save button[type="submit"]');
  await page.waitForSelector('#profiles-dialog .profile-list li');
  await page.click('#profiles-dialog .dlg-close');
  await openTab(page, 'cases');
  await page.waitForSelector('.cases-pick input[value="case B"]');
  await page.check('.cases-pick input[value="case B"]');
  await page.click('.c-run');
  await page.waitForSelector('[data-compare="cases-metrics"] tbody tr', { timeout: 30000 });
  assert.equal(await page.locator('[data-compare="cases-metrics"] tbody tr').count(), 7);
  assert.ok((await page.locator('[data-compare="cases-flows"] tbody tr').count()) > 20);
  await screenshot(page, 'cases-1460x940');
});

test('the export dialog offers the risk, scenario and case sheets run on this case and writes them', async () => {
  const { page } = app;
  await page.click('#btn-export');
  await page.waitForSelector('#export-dialog .sheet-extra input[value="风险分析"]:checked');
  for (const name of ['情景对比', '风险分析', '方案对比']) {
    assert.equal(await page.locator(`#export-dialog .sheet-extra input[value="${name}"]`).isEnabled(), true, name);
  }
  assert.equal(await page.locator('#export-dialog .sheet-extra input[value="敏感性分析"]').isDisabled(), true);
  await screenshot(page, 'export-extras-1460x940');
  await page.click('#btn-do-export');
  await page.waitForSelector('#export-dialog .export-result.ok', { timeout: 30000 });
  const path = (await page.textContent('#export-dialog .export-result .path')).trim();
  const names = execFileSync('/usr/bin/python3', ['-c',
    'import sys, zipfile, re; print(" ".join(re.findall(r\'<sheet name="([^"]+)"\', zipfile.ZipFile(sys.argv[1]).read("xl/workbook.xml").decode())))', path]).toString().trim().split(' ');
  assert.deepEqual(names.slice(-3), ['Scenarios', 'Risk', 'Cases']);
});
