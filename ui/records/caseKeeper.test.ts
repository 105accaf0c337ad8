import { describe, expect, it } from 'vitest';
import { IDBFactory } from 'fake-indexeddb';
import { caseSummary, indexedDbCaseKeeper, keeperChanges, type KeptFile } from './caseKeeper';

const file = (name: string, text = 'a,b\n1,2\n') => new File([text], name, { type: 'text/csv', lastModified: 1_700_000_000_000 });

describe('the case keeper', () => {
  it('keeps dropped files in drop order with their panel and source name, and forgets and clears them', async () => {
    const keeper = indexedDbCaseKeeper(new IDBFactory());
    const a = await keeper.keep('cdr', file('gp.xlsx', 'gp'), 'Case File 1');
    const b = await keeper.keep('sms', file('sms.xlsx', 'sms'), 'SMS File 1');
    const c = await keeper.keep('cdr', file('robi.xlsx', 'robi'), 'Case File 2');
    expect([a, b, c].every((k) => typeof k === 'number')).toBe(true);
    await keeper.update(a!, { fileId: 'f1', sourceName: 'Suspect A', selected: true });
    let kept = await keeper.list();
    expect(kept.map((k) => [k.panel, k.name, k.sourceName, k.fileId, k.selected])).toEqual([
      ['cdr', 'gp.xlsx', 'Suspect A', 'f1', true],
      ['sms', 'sms.xlsx', 'SMS File 1', null, false],
      ['cdr', 'robi.xlsx', 'Case File 2', null, false],
    ]);
    expect(await kept[2].blob.text()).toBe('robi');
    await keeper.forget(b!);
    kept = await keeper.list();
    expect(kept.map((k) => k.name)).toEqual(['gp.xlsx', 'robi.xlsx']);
    await keeper.clear();
    expect(await keeper.list()).toEqual([]);
  });

  it('never fails an import when the page has no storage', async () => {
    const keeper = indexedDbCaseKeeper(undefined);
    const warn = console.warn;
    console.warn = () => {};
    try {
      expect(await keeper.keep('cdr', file('x.xlsx'), 'Case File 1')).toBeNull();
      expect(await keeper.list()).toEqual([]);
      await expect(keeper.clear()).resolves.toBeUndefined();
    } finally {
      console.warn = warn;
    }
  });
});

const kept = (key: number, panel: string, name: string, sourceName: string, fileId: string | null, selected = false): KeptFile =>
  ({ key, panel, name, sourceName, fileId, selected, type: '', lastModified: 0, blob: new Blob([]) });

describe('keeping the copies in line with the stores', () => {
  it.each([
    {
      what: 'a new store file binds the unbound copy of its panel, name and source name',
      kept: [kept(1, 'cdr', 'a.xlsx', 'Case File 1', 'old'), kept(2, 'cdr', 'a.xlsx', 'Case File 2', null), kept(3, 'sms', 'a.xlsx', 'Case File 2', null)],
      panels: [{ panel: 'cdr', files: [{ id: 'old', name: 'a.xlsx', sourceName: 'Case File 1' }, { id: 'new', name: 'a.xlsx', sourceName: 'Case File 2' }] }],
      updates: [{ key: 2, patch: { fileId: 'new' } }],
      removals: [],
    },
    {
      what: 'a rename and a selection follow; a removed file takes its copy along; unbound copies stay',
      kept: [kept(1, 'cdr', 'a.xlsx', 'Case File 1', 'f1'), kept(2, 'cdr', 'b.xlsx', 'Case File 2', 'f2'), kept(3, 'cdr', 'c.xlsx', 'Case File 3', null)],
      panels: [{ panel: 'cdr', files: [{ id: 'f1', name: 'a.xlsx', sourceName: 'Suspect A' }], selectedIds: ['f1'] }],
      updates: [{ key: 1, patch: { sourceName: 'Suspect A', selected: true } }],
      removals: [2],
    },
  ])('$what', ({ kept: k, panels, updates, removals }) => {
    expect(keeperChanges(k, panels)).toEqual({ updates, removals });
  });

  it('names the case by panel', () => {
    expect(caseSummary([{ label: 'CDR', count: 3 }, { label: 'IPDR', count: 0 }, { label: 'SMS', count: 1 }])).toBe('3 CDR files, 1 SMS file');
  });
});
