// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildCSV, exportPDF, exportRows, PDF_CONFIRM_ROWS } from './exportUtils';
import { buildCSVInSlices, rowsInSlices, showExportProgress, sliceMessage, sliceRows } from './longExports';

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

  it('rows made on demand give the same CSV as the rows themselves, each made once', async () => {
    const records = Array.from({ length: 7 }, (_, i) => ({ n: i, note: i % 2 ? 'a,b' : '=x' }));
    let made = 0;
    const lazy = exportRows(records, (r) => {
      made++;
      return [r.n, r.note];
    });
    const parts = await buildCSVInSlices(lazy, ['N', 'Note'], undefined, 3);
    expect(parts.join('')).toBe(buildCSV(records.map((r) => [r.n, r.note]), ['N', 'Note']));
    expect(made).toBe(7);
  });

  it.each([
    ['texts, numbers and empty cells cross as one JSON text', [['a', 1, null, true], ['"q"\n', -2.5, '', false]], 'string'],
    ['a date cell crosses in the JSON text and arrives a date', [['a', new Date(2026, 2, 1, 9, 5, 7)]], 'string'],
    ['any other object: the rows cross as they are', [['a', new Date(2026, 2, 1)], [{ k: 1 }]], 'object'],
  ] as const)('worker slices: %s', (_label, rows, carried) => {
    const message = sliceMessage(rows as unknown as (readonly unknown[])[], 0, rows.length) as { rows: unknown };
    expect(typeof message.rows).toBe(carried);
    expect(sliceRows(message as { rows: string })).toEqual(rows);
    // an absent cell arrives empty; a row with Bengali text is noted (only the page can draw it)
    expect(sliceRows(sliceMessage([['x', undefined]], 0, 1) as { rows: string })).toEqual([['x', null]]);
    expect(sliceMessage([['x'], ['গ']], 0, 2).bengali).toBe(true);
    expect(sliceMessage(rows as unknown as (readonly unknown[])[], 0, rows.length).bengali).toBe(false);
  });

  it('makes every row in slices, in order, and notes Bengali text; a cancel stops it', async () => {
    const seen: number[] = [];
    const controller = new AbortController();
    const card = { signal: controller.signal, update: (done: number) => seen.push(done) };
    const table = exportRows(['a', 'b', 'গ', 'd', 'e'], (t, i) => [i, t]);
    const { rows, bengali } = await rowsInSlices(table, card, 2);
    expect(rows).toEqual([[0, 'a'], [1, 'b'], [2, 'গ'], [3, 'd'], [4, 'e']]);
    expect(bengali).toBe(true);
    expect(seen).toEqual([2, 4, 5]);
    expect((await rowsInSlices([['x'], ['y']], undefined, 1)).bengali).toBe(false);
    const stopping = { signal: controller.signal, update: (done: number) => done >= 2 && controller.abort() };
    await expect(rowsInSlices(table, stopping, 2)).rejects.toMatchObject({ name: 'AbortError' });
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
