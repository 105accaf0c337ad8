import { afterEach, describe, expect, it } from 'vitest';
import { restoredText, startReason, TOWERS_STAY_CLEARED } from './CaseRecovery';

const files = (...panels: string[]) => panels.map((panel) => ({ panel }));

describe('what the window says after a restore', () => {
  it.each([
    ['crash', files('cdr', 'cdr', 'cdr', 'sms'), [], 'The view stopped unexpectedly. Your case was restored: 3 CDR files, 1 SMS file.'],
    ['reload', files('sms', 'cdr', 'nagad'), ['broken.xlsx (File appears to be empty.)'],
      'The view was reloaded. Your case was restored: 1 CDR file, 1 SMS file, 1 Nagad file. Could not restore broken.xlsx (File appears to be empty.).'],
    ['start', files('lac'), [], 'Your last case was reopened: 1 LAC/cell file.'],
    ['crash', files('towers', 'cdr', 'whatsapp', 'whatsapp'), ["big.xlsx (not kept: the page's storage is full)"],
      "The view stopped unexpectedly. Your case was restored: 1 CDR file, 2 WhatsApp files, 1 tower list file. Could not restore big.xlsx (not kept: the page's storage is full)."],
    ['crash', [], ['a.xlsx', 'b.xlsx'], 'The view stopped unexpectedly. Your case could not be restored. Could not restore a.xlsx; b.xlsx.'],
  ] as const)('%s', (reason, restored, failed, text) => {
    expect(restoredText(reason, restored, failed)).toBe(text);
  });

  it.each([
    [files('cdr'), [], `The view was reloaded. Your case was restored: 1 CDR file. ${TOWERS_STAY_CLEARED}`],
    [[], [], `The view was reloaded. ${TOWERS_STAY_CLEARED}`],
    [[], ['a.xlsx'], `The view was reloaded. Your case could not be restored. Could not restore a.xlsx. ${TOWERS_STAY_CLEARED}`],
  ] as const)('a cleared tower database is said once, after the files: %j %j', (restored, failed, text) => {
    expect(restoredText('reload', restored, failed, [TOWERS_STAY_CLEARED])).toBe(text);
  });
});

describe('why the page was loaded', () => {
  const g = globalThis as Record<string, unknown>;
  afterEach(() => {
    delete g.__KESTRIUM__;
  });
  it('is what the host says, and a normal start where it says nothing known', () => {
    g.__KESTRIUM__ = { app: { startReason: 'crash' } };
    expect(startReason()).toBe('crash');
    g.__KESTRIUM__ = { app: { startReason: 'later' } };
    expect(startReason()).toBe('start');
  });
});
