// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import {
  interruptedRestore, interruptedText, markRestoring, RESTORE_MARK_KEY, restoredText, shortName, startReason, stoppedText,
  TOWERS_STAY_CLEARED,
} from './CaseRecovery';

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

describe('long names in notices', () => {
  it('keeps a short name and cuts the middle of a long one, keeping its extension', () => {
    expect(shortName('GP_CDR_01711223344.xlsx')).toBe('GP_CDR_01711223344.xlsx');
    const long = 'A'.repeat(5000) + 'Z'.repeat(5000) + '.xlsx';
    const cut = shortName(long);
    expect(Array.from(cut)).toHaveLength(80);
    expect(cut.startsWith('AAA')).toBe(true);
    expect(cut.endsWith('ZZZ.xlsx')).toBe(true);
    expect(cut).toContain('…');
    // Letters of more than one code unit are never split.
    const bengali = shortName('রি'.repeat(100));
    expect(Array.from(bengali)).toHaveLength(80);
    expect(bengali).not.toMatch(/[\uD800-\uDFFF]/);
    expect(interruptedText(long).length).toBeLessThan(200);
  });
});

describe('a restore the page did not finish', () => {
  afterEach(() => localStorage.removeItem(RESTORE_MARK_KEY));
  it('is remembered until the restore ends, and a damaged mark is none', () => {
    expect(interruptedRestore()).toBeNull();
    markRestoring({ keys: [3, 4], name: 'chat.txt, chat2.txt' });
    expect(interruptedRestore()).toEqual({ keys: [3, 4], name: 'chat.txt, chat2.txt' });
    markRestoring(null);
    expect(interruptedRestore()).toBeNull();
    for (const bad of ['{', '[]', '{"keys":1,"name":"x"}', '{"keys":[1]}']) {
      localStorage.setItem(RESTORE_MARK_KEY, bad);
      expect(interruptedRestore()).toBeNull();
    }
  });
  it('says which file it was reading, and how many a stop left out', () => {
    expect(interruptedText('big.xlsx')).toBe('Restoring your case stopped while it was reading big.xlsx.');
    expect(stoppedText(0)).toBe('The restore was stopped.');
    expect(stoppedText(1)).toBe('The restore was stopped: 1 file was left out.');
    expect(stoppedText(3)).toBe('The restore was stopped: 3 files were left out.');
  });
});
