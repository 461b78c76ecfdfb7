// Visibility rules of the schema are applied live, nested rules included.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, setField } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

const shown = (page, key) => page.isVisible(`.field[data-key="${key}"]`);

test('the O&M mode shows its own cost fields only', async () => {
  const { page } = app;
  await setField(page, 'om_mode', '自维');
  assert.equal(await shown(page, 'om_self_mat_in'), true);
  assert.equal(await shown(page, 'om_out_mat_in'), false);
  await setField(page, 'om_mode', '外委');
  assert.equal(await shown(page, 'om_self_mat_in'), false);
  assert.equal(await shown(page, 'om_out_mat_in'), true);
  assert.equal(await shown(page, 'om_out_annual'), true);
});

test('the plant type appears for wind and the sea fee only offshore', async () => {
  const { page } = app;
  await setField(page, 'gen_type', '光伏');
  assert.equal(await shown(page, 'plant_type'), false);
  await setField(page, 'gen_type', '风电');
  assert.equal(await shown(page, 'plant_type'), true);
  await setField(page, 'plant_type', '海上');
  assert.equal(await shown(page, 'sea_area_fee'), true);
  // Back to PV: the plant type leaves, and so does the field that depends on it.
  await setField(page, 'gen_type', '光伏');
  assert.equal(await shown(page, 'plant_type'), false);
  assert.equal(await shown(page, 'sea_area_fee'), false);
});

test('the investor Rd appears when Rd is not from the synthetic rating', async () => {
  const { page } = app;
  await setField(page, 'rd_method', '1');
  assert.equal(await shown(page, 'wacc_rd'), false);
  await setField(page, 'rd_method', '0');
  assert.equal(await shown(page, 'wacc_rd'), true);
});
