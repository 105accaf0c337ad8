import { afterEach, describe, expect, it, vi } from 'vitest';
import { downloadFileName, saveDownload } from './downloadQueue';

describe('downloadFileName', () => {
  it.each([
    ['report.csv', 'report.csv'],
    ['line\nbreak.csv', 'linebreak.csv'],
    ['tab\tand\r\u0000nul\u007f.csv', 'tabandnul.csv'],
    ['../../escape.csv', 'escape.csv'],
    ['C:\\Users\\x\\evil.csv', 'evil.csv'],
    ['..hidden.csv', 'hidden.csv'],
    ['  . ', 'download'],
    ['', 'download'],
    ['রিপোর্ট ০১.csv', 'রিপোর্ট ০১.csv'],
  ])('%j becomes %j', (name, safe) => {
    expect(downloadFileName(name)).toBe(safe);
  });
});

describe('saveDownload', () => {
  afterEach(() => {
    delete (globalThis as unknown as Record<string, unknown>).__KESTRIUM__;
  });

  it('hands the host queue the file-safe name', () => {
    const download = vi.fn(() => Promise.resolve({ ok: true, name: 'x' }));
    (globalThis as unknown as Record<string, unknown>).__KESTRIUM__ = { download, event: {} };
    saveDownload('blob:kestrium://app/1', 'CDR\n01711.csv');
    expect(download).toHaveBeenCalledWith('blob:kestrium://app/1', 'CDR01711.csv');
  });
});
