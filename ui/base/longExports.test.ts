// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildCSV, exportPDF, PDF_CONFIRM_ROWS } from './exportUtils';
import { buildCSVInSlices, showExportProgress } from './longExports';

afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('large exports', () => {
  it.each([
    ['with headers', [['a', 'b,c'], ['=1+2', 'line\nbreak'], [0, null], ['"q"', -5]], ['H1', 'H2']],
    ['without headers', [['x'], ['y']], undefined],
    ['no rows', [], ['only']],
  ] as const)('CSV built in slices is byte for byte the one-pass CSV (%s)', async (_label, rows, headers) => {
    const parts = await buildCSVInSlices(rows as readonly (readonly unknown[])[], headers, undefined, 1);
    expect(parts.join('')).toBe(buildCSV(rows as readonly (readonly unknown[])[], headers));
  });

  it('the progress card shows counts as text and its Cancel aborts the signal', () => {
    const card = showExportProgress('Writing <b>calls</b>.csv');
    const el = document.querySelector('[data-testid="export-progress"]')!;
    expect(el.textContent).toContain('Writing <b>calls</b>.csv');
    expect(el.querySelector('b')).toBeNull();
    card.update(25_000, 100_000);
    expect(el.textContent).toContain('25,000 of 100,000 rows');
    el.querySelector('button')!.click();
    expect(card.signal.aborted).toBe(true);
    card.close();
    expect(document.querySelector('[data-testid="export-progress"]')).toBeNull();
  });

  it('a stopped slice build rejects and writes nothing more', async () => {
    const controller = new AbortController();
    const seen: number[] = [];
    const card = {
      signal: controller.signal,
      update: (done: number) => {
        seen.push(done);
        if (done >= 4) controller.abort();
      },
    };
    await expect(buildCSVInSlices(Array.from({ length: 10 }, (_, i) => [i]), undefined, card, 2)).rejects.toMatchObject({ name: 'AbortError' });
    expect(seen).toEqual([2, 4]);
  });

  it('asks before a PDF of more than 5,000 rows and builds nothing when declined', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click');
    await exportPDF('big', Array.from({ length: PDF_CONFIRM_ROWS + 1 }, (_, i) => [i]), ['N'], 'T');
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(confirm.mock.calls[0][0]).toMatch(/^This PDF would hold 5,001 rows \(about 167 pages\).*CSV or Excel export is much faster/s);
    expect(click).not.toHaveBeenCalled();
    expect(document.querySelector('[data-testid="export-progress"]')).toBeNull();
  });
});
