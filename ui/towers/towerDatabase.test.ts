import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  getTowerField,
  lacCellId,
  loadTowerDatabaseFromAssets,
  parseTowerJson,
  decodeYielding,
  readTowerRowsInSlices,
  type TowerRecord,
} from './towerDatabase';
import { buildTowerIndex, buildTowerIndexSliced, leadingInteger, lookupTower } from './towerIndex';

const keys = (towers: TowerRecord[]) => towers.map(lacCellId);

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('getTowerField', () => {
  it('prefers exact aliases in alias order, then matches case- and underscore-blind in column order', () => {
    expect(getTowerField({ ci: '5', CELLID: '7' }, ['CELLID', 'ci'])).toBe('7');
    // No exact key: the row's first matching column wins, not the first alias.
    expect(getTowerField({ Cell_Id: '9', CELLid: '8' }, ['ci', 'cellid'])).toBe('9');
    expect(getTowerField({ CELL_ID: 3 }, ['cellid'])).toBe(3);
  });

  it('skips null and empty values but keeps white space as present', () => {
    expect(getTowerField({ lac: '', LAC: null, Lac: ' ' }, ['lac', 'LAC'])).toBe(' ');
    expect(getTowerField({ lac: '' }, ['lac'])).toBeUndefined();
  });
});

// One row per shape the shipped cell plans come in, with the keys each must give.
const SHAPES: Array<[string, Record<string, unknown>, string[], Partial<TowerRecord>?]> = [
  ['2G/3G lower case', { lac: '1201', cellid: '10231', latitude: '23.81', longitude: '90.41', address: 'Mirpur 10' }, ['1201-10231'], { address: 'Mirpur 10' }],
  ['2G/3G upper case', { LAC: '1202', CELLID: '10232', LATITUDE: '23.8', LONGITUDE: '90.4', ADDRESS: 'Dhanmondi' }, ['1202-10232']],
  ['4G upper case with full id', { LAC: '50151', CELLID: '31', CellID: '51254559', LATITUDE: '22.35', LONGITUDE: '91.78', ADDRESS: 'x' }, ['50151-51254559', '50151-31']],
  ['4G lower case with full id', { lac: '50152', cellid: '32', cell_id: '51254560', latitude: '22.3', longitude: '91.7' }, ['50152-32']],
  ['Robi 2G cell plan', { '2G/3G/4G': '2G', LAC: '5201', CELLID: '10001', LATITUDE: '23.4', LONGITUDE: '91.1', ADDRESS: 'Cumilla' }, ['5201-10001'], { technology: '2G' }],
  ['Robi 2G', { TECH: '2G', LAC: '5101', CELL_ID: '10002', LATITUDE: '24.8', LONGITUDE: '91.8', ADDRESS: 'Sylhet' }, ['5101-10002'], { technology: '2G' }],
  ['Robi 4G numeric', { '2G/3G/4G': '4G', EnodeID: 460079, TAC: 9512, CELLID: 17, LATITUDE: 23.46, LONGITUDE: 91.18, ADDRESS: 'y' }, ['9512-17', '9512-117780241'], { technology: '4G', latitude: 23.46 }],
  ['Robi 4G text', { TECH: '4G', ENODEBID: '460080', TAC: 9513, CELL_ID: '18', LATITUDE: '23.4', LONGITUDE: '91.1', ADDRESS: 'z' }, ['9513-18'], { technology: '4G' }],
];

describe('parseTowerJson', () => {
  it.each(SHAPES)('reads the %s shape', (_name, row, expectedKeys, fields) => {
    const towers = parseTowerJson(JSON.stringify([row]), 'f.json');
    expect(keys(towers)).toEqual(expectedKeys);
    for (const t of towers) {
      expect(t).toMatchObject(fields ?? {});
      expect(t.id).toMatch(new RegExp(`^tower_json_\\d+_0_${t.ci}$`));
      expect(t.operator).toBeUndefined();
    }
  });

  it('finds the rows under the first wrapper key present, and tolerates non-object rows', () => {
    const row = { lac: '1', cellid: '2', latitude: '23', longitude: '90' };
    expect(keys(parseTowerJson(JSON.stringify({ towers: [row] }), 'a'))).toEqual(['1-2']);
    expect(keys(parseTowerJson(JSON.stringify({ rows: [row], items: [] }), 'a'))).toEqual(['1-2']);
    // An empty array counts as present: "data" hides "rows".
    expect(parseTowerJson(JSON.stringify({ data: [], rows: [row] }), 'a')).toEqual([]);
    expect(keys(parseTowerJson(JSON.stringify([null, 7, row]), 'a'))).toEqual(['1-2']);
    expect(parseTowerJson(JSON.stringify({ Sheet1: [row] }), 'a')).toEqual([]);
  });

  it('reads each row by its own columns when the layout changes within a file', () => {
    const rows = [
      { Cell_Id: '9', CELLid: '8', lac: '1', latitude: '23', longitude: '90' },
      { CELLid: '8', Cell_Id: '9', lac: '1', latitude: '23', longitude: '90' },
      { CELLid: '', Cell_Id: '7', lac: '2', latitude: '23', longitude: '90' },
      { CI: '6', lac: '3', lat: '23', lng: '90', tech: '3G' },
      { CI: '', ci: '5', lac: '3', latitude: '23', longitude: '90' },
    ];
    // The row's first matching column wins when no exact alias is present.
    expect(keys(parseTowerJson(JSON.stringify(rows), 'f'))).toEqual(['1-9', '1-8', '2-7', '3-6', '3-5']);
    expect(parseTowerJson(JSON.stringify(rows), 'f')[3].technology).toBe('3G');
  });

  it('warns on invalid JSON and gives no towers', () => {
    expect(parseTowerJson('{"lac": ', 'bad.json')).toEqual([]);
    expect(console.warn).toHaveBeenCalledWith('⚠️ Invalid JSON in bad.json:', expect.any(String));
  });

  it.each([
    ['no latitude', { lac: '1', cellid: '2', longitude: '90' }],
    ['a latitude without a leading number', { lac: '1', cellid: '2', latitude: 'N/A', longitude: '90' }],
    ['a decimal-comma latitude (reads 238103, off the globe)', { lac: '1', cellid: '2', latitude: '23,8103', longitude: '90.4' }],
    ['a longitude beyond 180', { lac: '1', cellid: '2', latitude: '23.8', longitude: '904125' }],
    ['no cell', { lac: '1', latitude: '23.8', longitude: '90.4' }],
    ['a blank LAC and no TAC', { lac: '  ', cellid: '2', latitude: '23.8', longitude: '90.4' }],
  ])('drops a row with %s', (_name, row) => {
    expect(parseTowerJson(JSON.stringify([row]), 'f.json')).toEqual([]);
  });

  it('reads coordinates after removing thousands commas and trailing text, on both range edges', () => {
    const [t] = parseTowerJson(JSON.stringify([{ lac: '1', cellid: '2', latitude: '-90', longitude: '1,80.0 E' }]), 'f');
    expect([t.latitude, t.longitude]).toEqual([-90, 180]);
  });

  it('falls back to TAC when the LAC is blank, strips address quotes and trims texts', () => {
    const [t] = parseTowerJson(
      JSON.stringify([{ LAC: ' ', TAC: ' 9001 ', CELLID: ' 44 ', LATITUDE: '23.1', LONGITUDE: '90.1', ADDRESS: '"""Shapla Bazar', FIELD9: ' Sadar"""', Operator: ' GP ' }]),
      'f',
    );
    expect(t).toMatchObject({ lac: '9001', ci: '44', address: 'Shapla Bazar', operator: 'GP' });
    const [bare] = parseTowerJson(JSON.stringify([{ lac: '1', cellid: '2', latitude: '1', longitude: '1', address: ' "" ' }]), 'f');
    expect('address' in bare).toBe(false);
  });
});

describe('towerIndex and getTowerInfo', () => {
  it.each([
    ['123', '123'], ['0123', '123'], ['000', '0'], ['0', '0'], ['12.7', '12'], ['-05', '-5'], ['+7', '7'], ['-0', '0'],
    ['45abc', '45'], ['117780241', '117780241'], ['98765432109876543210', '98765432109876543210'],
    ['abc', undefined], ['', undefined], ['-', undefined], [' 5', undefined],
  ])('reads the leading integer of %j as %j', (text, expected) => {
    expect(leadingInteger(text)).toBe(expected);
  });

  const tower = (lac: string, ci: string, id = `${lac}/${ci}`): TowerRecord => ({ id, lac, ci, latitude: 23, longitude: 90 });

  it('finds a tower by trimmed texts and retries with their integer forms', () => {
    const index = buildTowerIndex([tower('123', '45'), tower('9512', '117780241')]);
    expect(lookupTower(index, ' 0123 ', '045')?.id).toBe('123/45');
    expect(lookupTower(index, '123', '45.0')?.id).toBe('123/45');
    expect(lookupTower(index, 9512, 117780241)?.id).toBe('9512/117780241');
    expect(lookupTower(index, '', '45')).toBeUndefined();
    expect(lookupTower(index, '  ', '45')).toBeUndefined();
    expect(lookupTower(index, '123', undefined)).toBeUndefined();
    expect(lookupTower(index, 'abc', '45')).toBeUndefined();
  });

  it('indexes a stored tower under its integer key too', () => {
    const index = buildTowerIndex([tower('0123', '045')]);
    expect(index.get('0123-045')?.id).toBe('0123/045');
    expect(index.get('123-45')?.id).toBe('0123/045');
  });

  it("never lets one tower's integer key replace another tower's own key", () => {
    // 123/45 then 0123/45: the key 123-45 stays on the first tower.
    const first = buildTowerIndex([tower('123', '45'), tower('0123', '45')]);
    expect(first.get('123-45')?.id).toBe('123/45');
    expect(first.get('0123-45')?.id).toBe('0123/45');
    // The other order: the later tower's own key still wins over the earlier one's derived key.
    const second = buildTowerIndex([tower('0123', '45'), tower('123', '45')]);
    expect(second.get('123-45')?.id).toBe('123/45');
    // Between two derived keys the first one stays.
    const third = buildTowerIndex([tower('0123', '45'), tower('00123', '45')]);
    expect(third.get('123-45')?.id).toBe('0123/45');
  });
});

/** The index as plain maps of key texts and of pairs: the oracle of the compact index. */
function straightforwardIndex(towers: TowerRecord[]) {
  const joined = new Map<string, TowerRecord>();
  const pairs = new Map<string, TowerRecord>();
  const derived: Array<[string, string, TowerRecord]> = [];
  for (const t of towers) {
    const l = String(t.lac ?? '').trim();
    const c = String(t.ci ?? '').trim();
    if (!l || !c) continue;
    joined.set(`${l}-${c}`, t);
    pairs.set(JSON.stringify([l, c]), t);
    const li = leadingInteger(l);
    const ci = leadingInteger(c);
    if (li !== undefined && ci !== undefined && (li !== l || ci !== c)) derived.push([li, ci, t]);
  }
  for (const [li, ci, t] of derived) {
    if (joined.has(`${li}-${ci}`)) continue;
    joined.set(`${li}-${ci}`, t);
    pairs.set(JSON.stringify([li, ci]), t);
  }
  const lookup = (lac: unknown, ci: unknown) => {
    if (lac == null || ci == null) return undefined;
    const l = String(lac).trim();
    const c = String(ci).trim();
    if (!l || !c) return undefined;
    const found = pairs.get(JSON.stringify([l, c]));
    if (found) return found;
    const li = leadingInteger(l);
    const cInt = leadingInteger(c);
    if (li === undefined || cInt === undefined || (li === l && cInt === c)) return undefined;
    return pairs.get(JSON.stringify([li, cInt]));
  };
  return { joined, lookup };
}

describe('the compact tower index against plain maps', () => {
  let x = 9;
  const rand = (k: number) => ((x = (x * 1103515245 + 12345) % 2147483648), Math.floor((x / 2147483648) * k));
  const lacTexts = ['1200', '01200', ' 1200 ', '0', '00', '9512', '65535', 'A12', '12-3', '-5', '1200.0', '999999999', '1000000000', '12 3'];
  const cellTexts = ['45', '045', '117780241', '2-3', '0', '4294967296', '3', '-0', 'x', '4.5', '987654321'];
  const towers: TowerRecord[] = Array.from({ length: 4000 }, (_, i) => ({
    id: `t${i}`, lac: rand(4) ? String(1000 + rand(300)) : lacTexts[rand(lacTexts.length)],
    ci: rand(4) ? String(rand(5000)) : cellTexts[rand(cellTexts.length)], latitude: 23, longitude: 90,
  }));
  towers.push({ id: 'blank', lac: ' ', ci: '5', latitude: 1, longitude: 1 }, { id: 'hy1', lac: '1-2', ci: '3', latitude: 1, longitude: 1 },
    { id: 'hy2', lac: '1', ci: '2-3', latitude: 1, longitude: 1 });
  const probes: Array<[unknown, unknown]> = [[' 1-2 ', '3'], ['1', '2-3'], [undefined, '3'], [1200, 45], [1200.5, '45'], ['', '1']];
  for (let i = 0; i < 20_000; i++) {
    const t = towers[rand(towers.length)];
    probes.push([[t.lac, ` ${t.lac}`, `0${t.lac}`, lacTexts[rand(lacTexts.length)]][rand(4)], [t.ci, `${t.ci} `, `00${t.ci}`, cellTexts[rand(cellTexts.length)], String(rand(6000))][rand(5)]]);
  }

  it('answers every lookup, key text and count as the maps do, built at once or in slices', async () => {
    const oracle = straightforwardIndex(towers);
    const sliced = await buildTowerIndexSliced(towers, () => Promise.resolve(), 0);
    for (const index of [buildTowerIndex(towers), sliced]) {
      expect(index.size).toBe(oracle.joined.size);
      for (const [lac, ci] of probes) {
        expect(lookupTower(index, lac, ci)?.id, `${lac}|${ci}`).toBe(oracle.lookup(lac, ci)?.id);
        expect(index.getExact(String(lac), String(ci))?.id, `${lac}|${ci}`).toBe(oracle.joined.get(`${lac}-${ci}`)?.id);
      }
      for (const [key, t] of oracle.joined) expect(index.get(key)?.id, key).toBe(t.id);
    }
  });
});

describe('tower file rows read in slices', () => {
  it('decodes a large file in chunks as one decode would, multi-byte letters cut at chunk ends included', async () => {
    const text = `\uFEFF${'ঢাকা সদর, "বাজার" \uFEFF– '.repeat(120_000)}`;
    const bytes = new TextEncoder().encode(text);
    expect(bytes.byteLength).toBeGreaterThan(3 << 20);
    expect(await decodeYielding(bytes, () => Promise.resolve())).toBe(new TextDecoder('utf-8').decode(bytes));
  });

  /** The rows as one JSON.parse and the wrapper rule give them; null for a broken file. */
  const whole = (text: string): unknown[] | null => {
    let parsed: unknown;
    try {
      parsed = JSON.parse(text);
    } catch {
      return null;
    }
    if (Array.isArray(parsed)) return parsed;
    if (parsed && typeof parsed === 'object') {
      for (const key of ['towers', 'data', 'records', 'rows', 'items', 'cells']) {
        if (key in parsed) {
          const rows = (parsed as Record<string, unknown>)[key];
          return Array.isArray(rows) ? rows : [];
        }
      }
    }
    return [];
  };
  const many = (n: number, extra = '') =>
    Array.from({ length: n }, (_, i) => JSON.stringify({ LAC: String(i), addr: `a "quoted", [bracket] {brace} \\ ${i}`, n: [i, { d: i }] })).join(',\n') + extra;
  it.each([
    ['a bare array over several batches', `[\n${many(4500)}\n]\n`],
    ['a wrapped array', `{"towers": [${many(2100)}]}`],
    ['a wrapped array under data, blanks around', ` \n {"data":[${many(3)}] } \n`],
    ['an empty array', ' [ ] '],
    ['an empty wrapped array', '{"rows": []}'],
    ['two wrapper keys (the first in key order wins)', `{"data": [${many(2)}], "towers": [${many(1)}]}`],
    ['a trailing comma at the end', `[${many(3)},]`],
    ['a trailing comma on a batch boundary', `[${many(2000)},]`],
    ['an empty element on a batch boundary', `[${many(2000)},,${many(2)}]`],
    ['a leading comma', `[,${many(2)}]`],
    ['text after the array', `[${many(2)}] x`],
    ['an unclosed array', `[${many(2)}`],
    ['an unclosed string', `[{"a": "b}]`],
    ['mismatched brackets', '[{"a": 1]}'],
    ['rows that are not objects', '[1, "two", null, [3]]'],
    ['an object without a wrapper key', '{"other": [1]}'],
    ['an escaped quote before a comma', `[{"a": "x\\",y"}, {"b": "\\\\"}]`],
  ])('%s: the same rows as one parse of the whole file', async (_name, text) => {
    const rows = await readTowerRowsInSlices(text, 'f.json', () => Promise.resolve());
    expect(rows).toEqual(whole(text));
  });
});

describe('loadTowerDatabaseFromAssets', () => {
  const PAGE = 'kestrium://app/index.html';
  const BASE = 'kestrium://app/tower-database/';
  const rows = (lac: string, n = 2) =>
    JSON.stringify(Array.from({ length: n }, (_, i) => ({ LAC: lac, CELLID: String(i + 1), LATITUDE: '23.5', LONGITUDE: '90.5' })));

  function fakeFetch(files: Record<string, string | number | Error>) {
    const requested: string[] = [];
    const fetch = vi.fn(async (url: string) => {
      requested.push(url);
      const body = files[url];
      if (body instanceof Error) throw body;
      if (typeof body === 'number') return new Response('not here', { status: body });
      // Like the host's asset scheme: an unknown name answers the interface page.
      if (body === undefined) return new Response('<!doctype html><html><body>app</body></html>', { status: 200 });
      return new Response(body, { status: 200 });
    });
    return { fetch, requested };
  }

  it('loads the files in manifest order, once each, skipping what is not tower JSON', async () => {
    const manifest = {
      operators: {
        GP: ['GP-2G-update (2).json', 'GP-4G-01.json', 'notes.txt'],
        BL: ['excel2json-1.json', 'GP-4G-01.json', '', 'missing.json', 'tiny.json', 'empty-rows.json', 'broken.json', 'throws.json'],
        Robi: ['Robi-2g_update.json'],
        TT: [],
      },
    };
    const { fetch, requested } = fakeFetch({
      [`${BASE}manifest.json`]: JSON.stringify(manifest),
      [`${BASE}GP-2G-update%20(2).json`]: rows('100'),
      [`${BASE}GP-4G-01.json`]: rows('200'),
      // A byte-for-byte copy of the first file: loaded, adds nothing.
      [`${BASE}excel2json-1.json`]: rows('100'),
      [`${BASE}missing.json`]: 404,
      [`${BASE}tiny.json`]: '[]',
      [`${BASE}empty-rows.json`]: JSON.stringify([{ SITE: 'x', LAC: '' }]),
      [`${BASE}broken.json`]: '[{"LAC": "1", ',
      [`${BASE}throws.json`]: new Error('connection reset'),
      [`${BASE}Robi-2g_update.json`]: rows('100', 3),
    });
    const towers = await loadTowerDatabaseFromAssets({ fetch, pageUrl: PAGE, yieldToUi: async () => {} });

    expect(keys(towers)).toEqual(['100-1', '100-2', '200-1', '200-2', '100-3']);
    expect(requested).toEqual([
      `${BASE}manifest.json`,
      `${BASE}GP-2G-update%20(2).json`,
      `${BASE}GP-4G-01.json`,
      `${BASE}excel2json-1.json`,
      `${BASE}missing.json`,
      `${BASE}tiny.json`,
      `${BASE}empty-rows.json`,
      `${BASE}broken.json`,
      `${BASE}throws.json`,
      `${BASE}Robi-2g_update.json`,
    ]);
    const warnings = vi.mocked(console.warn).mock.calls.map((c) => String(c[0]));
    expect(warnings).toEqual(
      expect.arrayContaining([
        expect.stringMatching(/^⚠️ File not found or error: missing\.json/),
        '⚠️ File too small (2 bytes): tiny.json',
        expect.stringMatching(/^⚠️ No valid rows in empty-rows\.json/),
        '⚠️ No valid tower data found in empty-rows.json',
        '⚠️ Invalid JSON in broken.json:',
      ]),
    );
    expect(console.error).toHaveBeenCalledWith('❌ Failed to load throws.json:', expect.any(Error));
    expect(console.log).toHaveBeenCalledWith('📋 Manifest (operators: GP, BL, Robi, TT): 10 JSON files');
    expect(console.log).toHaveBeenCalledWith(
      '✅ Loaded 5 unique towers from 4 file(s): GP-2G-update (2).json, GP-4G-01.json, excel2json-1.json, Robi-2g_update.json',
    );
  });

  it('keeps the first tower of each key text, also where hyphens make two LAC-cell pairs one text', async () => {
    const tower = (LAC: string, CELLID: string, ADDRESS: string) => ({ LAC, CELLID, LATITUDE: '23.5', LONGITUDE: '90.5', ADDRESS });
    const { fetch } = fakeFetch({
      [`${BASE}manifest.json`]: JSON.stringify({ files: ['a.json', 'b.json'] }),
      [`${BASE}a.json`]: JSON.stringify([tower('1-2', '3', 'first'), tower('5', '6', 'kept')]),
      [`${BASE}b.json`]: JSON.stringify([tower('1', '2-3', 'same text'), tower('5', '6', 'later'), tower('5', '7', 'new')]),
    });
    const towers = await loadTowerDatabaseFromAssets({ fetch, pageUrl: PAGE, yieldToUi: async () => {} });
    expect(towers.map((t) => t.address)).toEqual(['first', 'kept', 'new']);
  });

  it('skips an HTML answer and short content', async () => {
    const { fetch } = fakeFetch({
      [`${BASE}manifest.json`]: JSON.stringify({ files: ['a.json', 'page.json', 'short.json'] }),
      [`${BASE}a.json`]: rows('7', 1),
      [`${BASE}short.json`]: 'ঢাকাঢাকা', // 24 bytes but 8 characters
    });
    const towers = await loadTowerDatabaseFromAssets({ fetch, pageUrl: PAGE, yieldToUi: async () => {} });
    expect(keys(towers)).toEqual(['7-1']);
    expect(console.log).toHaveBeenCalledWith('📋 Manifest loaded: 3 files listed');
    expect(console.warn).toHaveBeenCalledWith('⚠️ Got HTML instead of JSON: page.json (likely 404 page)');
    expect(console.warn).toHaveBeenCalledWith('⚠️ Empty or invalid content: short.json');
  });

  it('tries the bases in order and falls back to the default file names', async () => {
    const { fetch, requested } = fakeFetch({
      [`${BASE}manifest.json`]: 500,
      './tower-database/manifest.json': new Error('offline'),
      '/tower-database/manifest.json': JSON.stringify({ description: 'nothing listed', files: ['readme.md'] }),
      '/tower-database/towers.json': rows('9', 1),
      '/tower-database/tower-database.json': 404,
      '/tower-database/tower_db.json': 404,
    });
    const towers = await loadTowerDatabaseFromAssets({ fetch, pageUrl: PAGE, yieldToUi: async () => {} });
    expect(keys(towers)).toEqual(['9-1']);
    expect(requested.slice(0, 4)).toEqual([
      `${BASE}manifest.json`,
      './tower-database/manifest.json',
      './tower-database/manifest.json',
      '/tower-database/manifest.json',
    ]);
    expect(requested.slice(4)).toEqual([
      '/tower-database/tower-database.json',
      '/tower-database/towers.json',
      '/tower-database/tower_db.json',
    ]);
  });

  it('never rejects: no manifest anywhere and no files give an empty list with the warnings', async () => {
    const fetch = vi.fn(async () => new Response('', { status: 404 }));
    await expect(loadTowerDatabaseFromAssets({ fetch, pageUrl: PAGE, yieldToUi: async () => {} })).resolves.toEqual([]);
    expect(console.warn).toHaveBeenCalledWith(
      `⚠️ Manifest not found. Tried: ${BASE}manifest.json, ./tower-database/manifest.json, ./tower-database/manifest.json, /tower-database/manifest.json`,
    );
    expect(console.warn).toHaveBeenCalledWith('⚠️ No Tower Database JSON files found in public/tower-database folder');
  });

  it('gives an unparsable manifest an empty list, then the fallback names', async () => {
    const { fetch, requested } = fakeFetch({ [`${BASE}manifest.json`]: '{ not json at all' });
    await loadTowerDatabaseFromAssets({ fetch, pageUrl: PAGE, yieldToUi: async () => {} });
    expect(console.warn).toHaveBeenCalledWith('⚠️ Error loading manifest:', expect.anything());
    expect(requested.slice(1)).toEqual([`${BASE}tower-database.json`, `${BASE}towers.json`, `${BASE}tower_db.json`]);
  });

  it('gives the window a turn between files', async () => {
    const { fetch } = fakeFetch({
      [`${BASE}manifest.json`]: JSON.stringify({ files: ['a.json', 'b.json'] }),
      [`${BASE}a.json`]: rows('1'),
      [`${BASE}b.json`]: rows('2'),
    });
    const order: string[] = [];
    const tracedFetch = async (url: string) => {
      order.push(url.slice(BASE.length));
      return fetch(url);
    };
    await loadTowerDatabaseFromAssets({ fetch: tracedFetch, pageUrl: PAGE, yieldToUi: async () => void order.push('yield') });
    const between = order.slice(order.indexOf('a.json') + 1, order.indexOf('b.json'));
    expect(between).toContain('yield');
  });
});
