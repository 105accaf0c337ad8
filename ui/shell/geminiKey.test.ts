// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { getGeminiKeyStatus, shownKeyTail } from './geminiKey';

afterEach(() => {
  delete (window as unknown as Record<string, unknown>).__KESTRIUM__;
});

describe('shownKeyTail', () => {
  it.each([
    ['***', '***'],
    ['...wxyz', '...wxyz'],
    // A host that still sends the first eight characters shows only the last four.
    ['AIzaSyAB...wxyz', '...wxyz'],
    ['AIzaSyABCDEFGHIJwxyz', '...wxyz'],
  ])('%s is shown as %s', (masked, shown) => {
    expect(shownKeyTail(masked)).toBe(shown);
  });

  it('the status from the host never shows more than the last four characters', async () => {
    (window as unknown as Record<string, unknown>).__KESTRIUM__ = {
      invoke: vi.fn(async () => ({ configured: true, masked: 'AIzaSyAB...wxyz' })),
      event: {},
      app: {},
    };
    const status = await getGeminiKeyStatus();
    expect(status.masked === null || status.masked === '...wxyz').toBe(true);
  });
});
