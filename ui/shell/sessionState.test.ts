import { describe, expect, it } from 'vitest';
import { AUTOSAVE_KEY, SESSION_KEY, defaultSessionState, readSessionState, writeSessionState } from './sessionState';

function memoryStorage(entries: Record<string, string> = {}): Storage {
  const m = new Map(Object.entries(entries));
  return {
    get length() { return m.size; },
    clear: () => m.clear(),
    getItem: (k) => (m.has(k) ? m.get(k)! : null),
    key: (i) => [...m.keys()][i] ?? null,
    removeItem: (k) => void m.delete(k),
    setItem: (k, v) => void m.set(k, String(v)),
  };
}

const saved = JSON.stringify({
  mainTab: 'smsAnalysis', contentView: 'smsContentSearch',
  openUploads: { cdr: true, ipdr: false, lac: false, sms: true, voip: false, mfs: false, whatsapp: false },
});

describe('readSessionState', () => {
  it.each<[string, Record<string, string>, ReturnType<typeof defaultSessionState>]>([
    ['auto-save absent ignores a saved state', { [SESSION_KEY]: saved }, defaultSessionState()],
    ['auto-save "false" ignores it', { [AUTOSAVE_KEY]: 'false', [SESSION_KEY]: saved }, defaultSessionState()],
    ['auto-save "TRUE" is not "true"', { [AUTOSAVE_KEY]: 'TRUE', [SESSION_KEY]: saved }, defaultSessionState()],
    ['broken JSON gives the default', { [AUTOSAVE_KEY]: 'true', [SESSION_KEY]: '{oops' }, defaultSessionState()],
    ['missing contentView gives the default', { [AUTOSAVE_KEY]: 'true', [SESSION_KEY]: '{"mainTab":"data"}' }, defaultSessionState()],
    ['JSON null gives the default', { [AUTOSAVE_KEY]: 'true', [SESSION_KEY]: 'null' }, defaultSessionState()],
    ['restores the saved state', { [AUTOSAVE_KEY]: 'true', [SESSION_KEY]: saved }, JSON.parse(saved)],
    [
      'missing openUploads closes every section',
      { [AUTOSAVE_KEY]: 'true', [SESSION_KEY]: '{"mainTab":"data","contentView":"noSuchView"}' },
      { mainTab: 'data', contentView: 'noSuchView', openUploads: defaultSessionState().openUploads },
    ],
  ])('%s', (_name, entries, expected) => {
    expect(readSessionState(memoryStorage(entries))).toEqual(expected);
  });

  it('a storage that throws gives the default', () => {
    const s = memoryStorage();
    s.getItem = () => {
      throw new Error('denied');
    };
    expect(readSessionState(s)).toEqual(defaultSessionState());
  });
});

describe('writeSessionState', () => {
  it('writes only when auto-save is on and ignores write errors', () => {
    const state = JSON.parse(saved);
    const off = memoryStorage();
    writeSessionState(off, state);
    expect(off.getItem(SESSION_KEY)).toBeNull();
    const on = memoryStorage({ [AUTOSAVE_KEY]: 'true' });
    writeSessionState(on, state);
    expect(JSON.parse(on.getItem(SESSION_KEY)!)).toEqual(state);
    on.setItem = () => {
      throw new Error('full');
    };
    expect(() => writeSessionState(on, state)).not.toThrow();
  });
});
