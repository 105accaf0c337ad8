import { describe, expect, it } from 'vitest';
import { IDBFactory } from 'fake-indexeddb';
import {
  caseKeeper, caseSummary, indexedDbCaseKeeper, keepingOnWorker, keeperChanges, keepFailureText, offerLastCase, restorePlan, setCaseKeeperForTests,
  type CaseKeeper, type KeptFile,
} from './caseKeeper';

const file = (name: string, text = 'a,b\n1,2\n') => new File([text], name, { type: 'text/csv', lastModified: 1_700_000_000_000 });

describe('the case keeper', () => {
  it('keeps dropped files in drop order with their panel and source name, and forgets and clears them', async () => {
    const keeper = indexedDbCaseKeeper(new IDBFactory());
    const a = await keeper.keep('cdr', file('gp.xlsx', 'gp'), 'Case File 1');
    const b = await keeper.keep('sms', file('sms.xlsx', 'sms'), 'SMS File 1');
    const c = await keeper.keep('cdr', file('robi.xlsx', 'robi'), 'Case File 2');
    expect([a, b, c].every((k) => k.ok && typeof k.key === 'number')).toBe(true);
    await keeper.update(a.key!, { fileId: 'f1', sourceName: 'Suspect A', selected: true });
    let kept = await keeper.list();
    expect(kept.map((k) => [k.panel, k.name, k.sourceName, k.fileId, k.selected])).toEqual([
      ['cdr', 'gp.xlsx', 'Suspect A', 'f1', true],
      ['sms', 'sms.xlsx', 'SMS File 1', null, false],
      ['cdr', 'robi.xlsx', 'Case File 2', null, false],
    ]);
    expect(await (await keeper.read(c.key!))!.text()).toBe('robi');
    await keeper.forget(b.key!);
    kept = await keeper.list();
    expect(kept.map((k) => k.name)).toEqual(['gp.xlsx', 'robi.xlsx']);
    await keeper.clear();
    expect(await keeper.list()).toEqual([]);
  });

  it('marks a cleared tower database in place of its kept copies, after the copies asked for before it', async () => {
    setCaseKeeperForTests(indexedDbCaseKeeper(new IDBFactory()));
    try {
      const keeper = caseKeeper();
      const copy = keeper.keep('towers', file('t.csv'), 't.csv', { drop: 'd1' });
      const cdr = keeper.keep('cdr', file('gp.xlsx'), 'Case File 1');
      const mark = keeper.keepCleared('towers');
      await Promise.all([copy, cdr, mark]);
      const list = await keeper.list();
      expect(list.map((k) => [k.panel, k.name, k.cleared])).toEqual([['cdr', 'gp.xlsx', false], ['towers', '', true]]);
      expect(await keeper.read(list[1].key)).toBeNull();
    } finally {
      setCaseKeeperForTests(null);
    }
  });

  it('never fails an import when the page has no storage', async () => {
    const keeper = indexedDbCaseKeeper(undefined);
    const warn = console.warn;
    console.warn = () => {};
    try {
      expect(await keeper.keep('cdr', file('x.xlsx'), 'Case File 1')).toEqual({ ok: false, key: null, error: 'this window has no storage', noStorage: true });
      expect(await keeper.list()).toEqual([]);
      await expect(keeper.clear()).resolves.toBeUndefined();
    } finally {
      console.warn = warn;
    }
  });
});

describe('a copy the storage does not take', () => {
  const quiet = async (run: () => Promise<void>) => {
    const warn = console.warn;
    console.warn = () => {};
    try {
      await run();
    } finally {
      console.warn = warn;
    }
  };

  it('is named: a row without bytes stands where it was dropped, with the reason', () => quiet(async () => {
    const keeper = indexedDbCaseKeeper(new IDBFactory());
    await keeper.keep('cdr', file('a.xlsx'), 'Case File 1');
    // Bytes the database cannot store (as a full quota refuses them).
    const refused = Object.assign(file('big.xlsx'), { arrayBuffer: async () => ({ cannot: () => 'be cloned' }) as unknown as ArrayBuffer });
    const outcome = await keeper.keep('cdr', refused, 'Case File 2');
    expect(outcome.ok).toBe(false);
    expect(outcome.ok ? '' : outcome.error).toMatch(/^the page's storage refused it/);
    const kept = await keeper.list();
    expect(kept.map((k) => [k.name, k.lost])).toEqual([['a.xlsx', null], ['big.xlsx', `not kept: ${outcome.ok ? '' : outcome.error}`]]);
    expect(await keeper.read(kept[1].key)).toBeNull();
  }));

  it('says a full storage in the user\'s words', () => {
    expect(keepFailureText(new DOMException('Quota exceeded', 'QuotaExceededError'))).toBe("the page's storage is full");
    expect(keepFailureText(new Error('disk I/O'))).toBe("the page's storage refused it (disk I/O)");
  });

  it('gives no bytes for a copy spoiled in storage, and reads the others and a first-version row', () => quiet(async () => {
    const factory = new IDBFactory();
    const keeper = indexedDbCaseKeeper(factory);
    await keeper.keep('sms', file('sms.xlsx', 'sms'), 'SMS Data 1');
    await keeper.keep('cdr', file('gp.xlsx', 'gp'), 'Case File 1');
    // A row spoiled in storage (its bytes are no longer bytes), and a row of the first version, bytes inline.
    await new Promise<void>((resolve) => {
      const req = factory.open('kestriumCase');
      req.onsuccess = () => {
        const tx = req.result.transaction(['files', 'bytes'], 'readwrite');
        tx.objectStore('bytes').put({ key: 1, bytes: 'garbage' });
        tx.objectStore('files').add({ panel: 'cdr', name: 'old.xlsx', type: '', lastModified: 0, bytes: new TextEncoder().encode('old').buffer,
          sourceName: 'Case File 2', fileId: null, selected: false });
        tx.oncomplete = () => resolve();
      };
    });
    const kept = await keeper.list();
    expect(kept.map((k) => [k.name, k.lost, k.drop, k.removedRows])).toEqual([['sms.xlsx', null, null, []], ['gp.xlsx', null, null, []], ['old.xlsx', null, null, []]]);
    expect(await keeper.read(kept[0].key)).toBeNull();
    expect(await (await keeper.read(kept[1].key))!.text()).toBe('gp');
    expect(await (await keeper.read(kept[2].key))!.text()).toBe('old');
  }));
});

describe('the window\'s keeper', () => {
  it('writes copies in the order they were asked for, whichever file reads first', async () => {
    const keeper = indexedDbCaseKeeper(new IDBFactory());
    setCaseKeeperForTests(keeper);
    try {
      const slow = Object.assign(file('first.xlsx', 'first'), {
        arrayBuffer: () => new Promise<ArrayBuffer>((resolve) => setTimeout(() => resolve(new TextEncoder().encode('first').buffer), 50)),
      });
      await Promise.all([caseKeeper().keep('cdr', slow, 'Case File 1'), caseKeeper().keep('cdr', file('second.xlsx'), 'Case File 2')]);
      expect((await keeper.list()).map((k) => k.name)).toEqual(['first.xlsx', 'second.xlsx']);
    } finally {
      setCaseKeeperForTests(null);
    }
  });
});

describe('a new case while the last one is offered', () => {
  it('replaces the offered copies at the first file kept, once', async () => {
    const keeper = indexedDbCaseKeeper(new IDBFactory());
    setCaseKeeperForTests(keeper);
    try {
      await keeper.keep('cdr', file('old.xlsx'), 'Case File 1');
      await keeper.keep('towers', file('old-towers.csv'), 'old-towers.csv', { drop: 'd1', fileId: 'd1:0' });
      const offered = await keeper.list();
      let replaced = 0;
      offerLastCase(offered.map((k) => k.key), () => replaced++);
      await caseKeeper().keep('sms', file('new.xlsx'), 'SMS Data 1');
      await caseKeeper().keep('sms', file('new2.xlsx'), 'SMS Data 2');
      expect((await keeper.list()).map((k) => k.name)).toEqual(['new.xlsx', 'new2.xlsx']);
      expect(replaced).toBe(1);
      // Declined by reopening it: nothing is replaced.
      offerLastCase(null);
      await caseKeeper().keep('cdr', file('more.xlsx'), 'Case File 1');
      expect(await keeper.list()).toHaveLength(3);
      await keeper.forgetPanel('sms');
      expect((await keeper.list()).map((k) => k.name)).toEqual(['more.xlsx']);
    } finally {
      setCaseKeeperForTests(null);
    }
  });
});

const kept = (key: number, panel: string, name: string, sourceName: string, fileId: string | null, selected = false): KeptFile =>
  ({ key, panel, name, sourceName, fileId, selected, type: '', lastModified: 0, drop: null, removedRows: [], lost: null, cleared: false });
const clearedMark = (key: number, panel = 'towers'): KeptFile => ({ ...kept(key, panel, '', '', null), cleared: true });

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
    expect(keeperChanges(k, panels)).toEqual({ updates, removals, cleared: [] });
  });

  it('follows records removed from a loaded file, by their rows', () => {
    const k = [kept(1, 'cdr', 'a.xlsx', 'Case File 1', 'f1')];
    expect(keeperChanges(k, [{ panel: 'cdr', files: [{ id: 'f1', name: 'a.xlsx', sourceName: 'Case File 1', removedRows: [4, 9] }] }]))
      .toEqual({ updates: [{ key: 1, patch: { removedRows: [4, 9] } }], removals: [], cleared: [] });
    expect(keeperChanges([{ ...k[0], removedRows: [4, 9] }], [{ panel: 'cdr', files: [{ id: 'f1', name: 'a.xlsx', sourceName: 'Case File 1', removedRows: [4, 9] }] }]))
      .toEqual({ updates: [], removals: [], cleared: [] });
  });

  it('lets a replaced tower set take its kept copies along, and keeps those of the set in place', () => {
    const k = [kept(1, 'towers', 't.csv', 't.csv', 'd1:0'), kept(2, 'towers', 'u.csv', 'u.csv', 'd1:1')];
    expect(keeperChanges(k, [{ panel: 'towers', files: [] }])).toEqual({ updates: [], removals: [1, 2], cleared: [] });
    const inPlace = [{ id: 'd1:0', name: 't.csv', sourceName: 't.csv' }, { id: 'd1:1', name: 'u.csv', sourceName: 'u.csv' }];
    expect(keeperChanges(k, [{ panel: 'towers', files: inPlace }])).toEqual({ updates: [], removals: [], cleared: [] });
  });

  it.each([
    {
      what: 'a tower database the user cleared gets a mark, and its kept copies go',
      kept: [kept(1, 'towers', 't.csv', 't.csv', 'd1:0')], cleared: true, files: [],
      out: { updates: [], removals: [1], cleared: ['towers'] },
    },
    { what: 'a mark already kept stays while the database is empty', kept: [clearedMark(4)], cleared: true, files: [], out: { updates: [], removals: [], cleared: [] } },
    {
      what: 'the mark goes once towers are loaded again (the built-in ones reloaded)',
      kept: [clearedMark(4)], cleared: false, files: [], out: { updates: [], removals: [4], cleared: [] },
    },
    {
      what: 'a mark never becomes the copy of a loaded tower file',
      kept: [{ ...clearedMark(4), name: 't.csv', sourceName: 't.csv' }], cleared: false, files: [{ id: 'd2:0', name: 't.csv', sourceName: 't.csv' }],
      out: { updates: [], removals: [4], cleared: [] },
    },
  ])('$what', ({ kept: k, cleared, files, out }) => {
    expect(keeperChanges(k, [{ panel: 'towers', files, cleared }])).toEqual(out);
  });

  it('names the case by panel', () => {
    expect(caseSummary([{ label: 'CDR', count: 3 }, { label: 'IPDR', count: 0 }, { label: 'SMS', count: 1 }])).toBe('3 CDR files, 1 SMS file');
  });
});

describe('the order of a restore', () => {
  const at = (key: number, panel: string, name: string, extra: Partial<KeptFile> = {}): KeptFile =>
    ({ ...kept(key, panel, name, name, null), ...extra });
  const shape = (plan: ReturnType<typeof restorePlan>) => ({
    steps: plan.steps.map((s) => (s.kind === 'drop' ? `${s.panel}[${s.files.map((f) => f.name).join(',')}]` : `${s.kind}:${s.file.name}`)),
    superseded: plan.superseded.map((k) => k.name),
  });

  it.each([
    {
      what: 'files come back in drop order, a drop read as one at the place of its first file',
      kept: [
        at(1, 'cdr', 'gp.xlsx'), at(2, 'towers', 't1.csv', { drop: 'a' }), at(3, 'whatsapp', 'chat.txt', { drop: 'w' }),
        at(4, 'towers', 't2.csv', { drop: 'a' }), at(5, 'sms', 'sms.xlsx'), at(6, 'whatsapp', 'chat2.txt', { drop: 'w2' }),
      ],
      steps: ['file:gp.xlsx', 'towers[t1.csv,t2.csv]', 'whatsapp[chat.txt]', 'file:sms.xlsx', 'whatsapp[chat2.txt]'],
      superseded: [],
    },
    {
      what: 'only the last tower drop comes back: each one replaced the whole tower set',
      kept: [at(1, 'towers', 'old.csv', { drop: 'a' }), at(2, 'cdr', 'gp.xlsx'), at(3, 'towers', 'new.csv', { drop: 'b' }), at(4, 'lac', 'lac.xlsx')],
      steps: ['file:gp.xlsx', 'towers[new.csv]', 'file:lac.xlsx'],
      superseded: ['old.csv'],
    },
    {
      what: 'a copy without bytes is named where it stood, also inside a drop',
      kept: [
        at(2, 'cdr', 'big.xlsx', { lost: 'not kept: full' }), at(1, 'cdr', 'gp.xlsx'),
        at(3, 'whatsapp', 'a.txt', { drop: 'w' }), at(4, 'whatsapp', 'b.txt', { drop: 'w', lost: 'not kept: full' }),
      ],
      steps: ['file:gp.xlsx', 'lost:big.xlsx', 'whatsapp[a.txt]', 'lost:b.txt'],
      superseded: [],
    },
    {
      what: 'a cleared tower database replaces the tower drop before it, and the next drop replaces the mark',
      kept: [at(1, 'towers', 'old.csv', { drop: 'a' }), at(2, 'cdr', 'gp.xlsx'), clearedMark(3)],
      steps: ['file:gp.xlsx', 'cleared:'],
      superseded: ['old.csv'],
    },
    {
      what: 'a tower drop after the mark comes back instead of it',
      kept: [clearedMark(1), at(2, 'towers', 'new.csv', { drop: 'b' })],
      steps: ['towers[new.csv]'],
      superseded: [''],
    },
    {
      what: 'chats kept without a drop (older copies) come back one by one',
      kept: [at(1, 'whatsapp', 'a.txt'), at(2, 'whatsapp', 'b.txt')],
      steps: ['whatsapp[a.txt]', 'whatsapp[b.txt]'],
      superseded: [],
    },
  ])('$what', ({ kept: k, steps, superseded }) => {
    expect(shape(restorePlan(k))).toEqual({ steps, superseded });
  });
});

describe('copies written by a worker', () => {
  const kept: string[] = [];
  const inner = {
    keep: async (_panel: string, file: File) => {
      kept.push(`here ${file.name}`);
      return { ok: true as const, key: 1 };
    },
  } as unknown as CaseKeeper;
  type Reply = (data: unknown) => void;
  // A worker that answers each request with `answer`, or fails at once.
  const fakeWorker = (answer: ((request: { id: number; file: File }) => unknown) | 'fails') => () => {
    const w = {
      onmessage: null as null | ((e: MessageEvent) => void),
      onerror: null as null | ((e: ErrorEvent) => void),
      postMessage(request: { id: number; file: File }) {
        setTimeout(() => {
          if (answer === 'fails') w.onerror?.({ preventDefault() {} } as ErrorEvent);
          else (w.onmessage as Reply | null)?.({ data: { id: request.id, outcome: answer(request) } });
        }, 0);
      },
      terminate() {},
    };
    return w as unknown as Worker;
  };

  it.each([
    ['the worker writes it', fakeWorker(({ file }) => ({ ok: true, key: file.name.length })), { ok: true, key: 6 }, []],
    ['the worker fails: written here', fakeWorker('fails'), { ok: true, key: 1 }, ['here a.xlsx']],
    ['the worker has no storage: written here', fakeWorker(() => ({ ok: false, key: null, error: 'none', noStorage: true })), { ok: true, key: 1 }, ['here a.xlsx']],
    ['the worker cannot start: written here', () => { throw new Error('no workers'); }, { ok: true, key: 1 }, ['here a.xlsx']],
  ] as const)('%s', async (_name, start, outcome, here) => {
    kept.length = 0;
    const keeper = keepingOnWorker(inner, start as () => Worker);
    await expect(keeper.keep('cdr', new File(['x'], 'a.xlsx'), 'Case File 1')).resolves.toEqual(outcome);
    expect(kept).toEqual(here);
  });
});
