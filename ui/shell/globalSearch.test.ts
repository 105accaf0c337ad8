import { describe, expect, it } from 'vitest';
import { formatDateTime } from '../base/dateUtils';
import { displayValue, gridSearchText, highlightParts, prepareSearchIndex, searchSources, searchSourcesGrouped, shownFields, type SearchSource } from './globalSearch';

const row = (i: number, fields: Record<string, unknown>) => ({ id: `id-017-${i}`, sourceFileId: 'f017', fileName: 'calls_017.xlsx', rowIndex: i + 2, ...fields });
const noYield = { yieldFn: async () => {} };

describe('global search', () => {
  it('lists matches in source order, then record order, and keeps the first 100', async () => {
    const cdr = Array.from({ length: 300 }, (_, i) => row(i, { APARTY: i % 2 ? `88017${i}` : '8801900000', BPARTY: 'x' }));
    const sms = [row(0, { Content: 'call 017 now' })];
    const sources: SearchSource[] = [
      { label: 'SMS', records: sms },
      { label: 'CDR', records: cdr },
    ];
    const hits = (await searchSources(sources, '017', noYield))!;
    expect(hits).toHaveLength(100);
    expect(hits[0]).toMatchObject({ source: 'SMS', index: 0 });
    expect(hits.slice(1).map((h) => h.index)).toEqual(Array.from({ length: 99 }, (_, k) => 2 * k + 1));
    expect(hits[1].fields).toEqual([['APARTY', '880171'], ['BPARTY', 'x']]);
  });

  it('matches data fields only, ignoring case, never across two fields', async () => {
    const records = [
      row(0, { APARTY: '8801711', ADDRESS: 'Dhanmondi Road' }),
      row(1, { APARTY: '8801812', ADDRESS: 'GULSHAN' }),
      row(2, { LAT: 23.75, note: null }),
    ];
    const src: SearchSource[] = [{ label: 'LAC', records }];
    const idsOf = async (q: string) => (await searchSources(src, q, noYield))!.map((h) => h.index);
    expect(await idsOf('gulshan')).toEqual([1]);
    expect(await idsOf('  DHANMONDI ')).toEqual([0]);
    expect(await idsOf('23.75')).toEqual([2]);
    // id, sourceFileId, fileName and rowIndex are not data.
    expect(await idsOf('id-017')).toEqual([]);
    expect(await idsOf('calls_017')).toEqual([]);
    expect(await idsOf('f017')).toEqual([]);
    // The end of one field and the start of the next are not one text.
    expect(await idsOf('1711dhan')).toEqual([]);
    expect(await idsOf('null')).toEqual([]);
    expect(await idsOf('   ')).toEqual([]);
  });

  it('finds the right record after a character that grows when lower-cased', async () => {
    const records = [row(0, { A: 'İİİİ İZMİR' }), row(1, { A: 'x' }), row(2, { A: 'target' }), row(3, { A: 'İzmir' })];
    const hits = (await searchSources([{ label: 'CDR', records }], 'TARGET', noYield))!;
    expect(hits.map((h) => h.index)).toEqual([2]);
    expect((await searchSources([{ label: 'CDR', records }], 'i̇zmi̇r', noYield))!.map((h) => h.index)).toEqual([0]);
  });

  it('shows the first three fields other than the imported-row keys', () => {
    expect(shownFields(row(0, { A: 1, B: 0, C: 'c', D: 'd' }))).toEqual([['A', '1'], ['B', '0'], ['C', 'c']]);
  });

  it('yields between slices, stops when cancelled, and sees a new records array of a changed store', async () => {
    const big = Array.from({ length: 20_000 }, (_, i) => row(i, { APARTY: `8801${i}` }));
    let t = 0;
    let yields = 0;
    let cancel = false;
    const opts = {
      now: () => t++, // every check of the clock is one "millisecond"
      sliceMs: 2,
      yieldFn: async () => {
        yields++;
        if (yields === 2) cancel = true;
      },
      isCancelled: () => cancel,
    };
    expect(await searchSources([{ label: 'CDR', records: big }], 'no such text', opts)).toBeNull();
    expect(yields).toBe(2);

    await prepareSearchIndex([{ label: 'CDR', records: big }], noYield);
    const changed = [...big.slice(0, 3), row(3, { APARTY: 'new 999' })];
    expect((await searchSources([{ label: 'CDR', records: changed }], 'new 999', noYield))!.map((h) => h.index)).toEqual([3]);
    expect(await searchSources([{ label: 'CDR', records: big }], 'new 999', noYield)).toEqual([]);
  });
});

describe('grouped global search', () => {
  it('counts every match per source, lists the first of each, and names the field that matched', async () => {
    const cdr = Array.from({ length: 30 }, (_, i) => row(i, { START_DTTIME: '2026-03-05T14:31:00.000Z', APARTY: '8801900000', BPARTY: `88017${i}` }));
    const sms = [row(0, { Initiator: '8801900000', Content: 'call 017 now' })];
    const groups = (await searchSourcesGrouped([{ label: 'CDR', records: cdr }, { label: 'SMS', records: sms }], '017', { ...noYield, perSource: 5 }))!;
    expect(groups.map((g) => [g.source, g.count, g.hits.length])).toEqual([['CDR', 30, 5], ['SMS', 1, 1]]);
    expect([groups[0].hits[0].field, groups[0].hits[0].value]).toEqual(['BPARTY', '880170']);
    expect([groups[1].hits[0].field, groups[1].hits[0].value]).toEqual(['Content', 'call 017 now']);
  });

  it('shows stored times in the display form and marks the query where the shown value holds it', () => {
    expect(displayValue('2026-03-05T14:31:00.000Z')).not.toContain('T14:31');
    expect(displayValue('8801711223344')).toBe('8801711223344');
    expect(displayValue('2026/03/01 07:02:00', 'START_DTTIME')).toBe(formatDateTime(new Date(2026, 2, 1, 7, 2)));
    expect(displayValue('not a time', 'Timestamp')).toBe('not a time');
    expect(highlightParts('Call 017 now', '017')).toEqual(['Call ', '017', ' now']);
    expect(highlightParts('Call 017 now', 'CALL')).toEqual(['', 'Call', ' 017 now']);
    expect(highlightParts('05/03/2026 20:31', 'T14')).toBeNull();
  });
});

describe('a number in any of its spellings', () => {
  const cdr = [{ APARTY: '8801713667788', BPARTY: '8801911000777' }, { APARTY: '8801713667788', BPARTY: '8801911000778' }];
  const bkash = [{ sender: '01713667788', receiver: '01911000777', trxId: 'T1' }, { sender: '01713667788', receiver: '01811000909', trxId: 'T2' }];
  const sms = [{ Initiator: '+8801911000777', Content: 'ok' }, { Initiator: '8801555', Content: 'call 1911000777 now' }, { Initiator: 'x', Content: 'ref 219110007771' }];
  const sources: SearchSource[] = [{ label: 'CDR', records: cdr }, { label: 'SMS', records: sms }, { label: 'bKash', records: bkash }];

  it.each(['8801911000777', '01911000777', '+880 1911-000777'])('finds the same records for %s', async (query) => {
    const groups = await searchSourcesGrouped(sources, query);
    expect(groups?.map((g) => [g.source, g.count, g.hits.map((h) => h.index)])).toEqual([['CDR', 1, [0]], ['SMS', 2, [0, 1]], ['bKash', 1, [0]]]);
    const hits = await searchSources(sources, query);
    expect(hits?.map((h) => [h.source, h.index, h.field])).toEqual([['CDR', 0, 'BPARTY'], ['SMS', 0, 'Initiator'], ['SMS', 1, 'Content'], ['bKash', 0, 'receiver']]);
  });

  it('opens a grid on the spelling its record holds', () => {
    expect(gridSearchText({ value: '01911000777' }, '8801911000777')).toBe('01911000777');
    expect(gridSearchText({ value: '8801911000777' }, '8801911000777')).toBe('8801911000777');
    expect(gridSearchText({ value: 'Karim' }, ' kar ')).toBe('kar');
  });
});
