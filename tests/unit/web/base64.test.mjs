// Bytes as base64 text, against Node's own encoder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { base64Of } from '../../../web/js/base64.js';

test('bytes become the standard base64 text, across the chunk boundaries too', () => {
  // The RFC 4648 vectors by hand, then every byte value and lengths around the 32 kB chunk.
  const hand = [['', ''], ['f', 'Zg=='], ['fo', 'Zm8='], ['foo', 'Zm9v'], ['foobar', 'Zm9vYmFy']];
  for (const [text, want] of hand) assert.equal(base64Of(new TextEncoder().encode(text)), want, text);
  for (const length of [256, 0x8000 - 1, 0x8000, 0x8000 + 1, 3 * 0x8000 + 2, 300_000]) {
    const bytes = new Uint8Array(length).map((_, i) => (i * 131 + (i >> 8)) & 0xff);
    assert.equal(base64Of(bytes), Buffer.from(bytes).toString('base64'), `${length} bytes`);
  }
});
