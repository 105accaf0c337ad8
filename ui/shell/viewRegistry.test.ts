import { describe, expect, it } from 'vitest';
import { allViewIds, firstViewOfTab, getViewById, mainTabOf, mainTabs, ribbonGroupsFor, viewRegistry } from './viewRegistry';
import { frameCommandFor } from './keyboardShortcuts';

describe('view registry', () => {
  it('has the eight main tabs in order and every id once per lookup', () => {
    expect(mainTabs.map((t) => t.id)).toEqual([
      'dashboard', 'data', 'ipdrAnalysis', 'lacAnalysis', 'smsAnalysis', 'ipNumberAnalysis', 'mobileFinanceAnalysis', 'whatsappAnalysis',
    ]);
    expect(viewRegistry.length).toBe(allViewIds.length + 2); // "data" and "investigationFiles" occur twice
    expect(allViewIds.length).toBeGreaterThan(125);
  });

  it('lookups take the first entry of an id', () => {
    expect(getViewById('investigationFiles')?.title).toBe('Investigation Files');
    expect(getViewById('data')?.title).toBe('CDR Analysis');
    expect(getViewById('data')?.isMainTab).toBe(true);
  });

  it.each([
    ['data', 'data'],
    ['smsAnalysis', 'smsDataView'],
    ['ipNumberAnalysis', 'voipDataGrid'],
    ['whatsappAnalysis', 'whatsappLanding'],
    ['ipdrAnalysis', 'ipdrAnalysis'],
    ['lacAnalysis', 'lacAnalysis'],
    ['mobileFinanceAnalysis', 'mobileFinanceAnalysis'],
    ['dashboard', 'dashboard'],
  ])('tab %s opens %s', (tab, view) => {
    expect(firstViewOfTab(tab)).toBe(view);
  });

  it('finds the tab of nested views', () => {
    expect(mainTabOf('bkashCashFlow')).toBe('mobileFinanceAnalysis');
    expect(mainTabOf('ipdrAppUsage')).toBe('ipdrAnalysis');
    expect(mainTabOf('summary')).toBe('data');
    expect(mainTabOf('entityProfiler')).toBeUndefined();
    expect(mainTabOf('suspectRecognition')).toBeUndefined();
  });
});

describe('ribbon groups', () => {
  it('the dashboard has no ribbon', () => {
    expect(ribbonGroupsFor('dashboard')).toEqual([]);
  });

  it('IPDR has four named service groups', () => {
    const groups = ribbonGroupsFor('ipdrAnalysis');
    expect(groups.map((g) => g.name)).toEqual(['Data Management', 'User Analysis', 'Behavior Analysis', 'Advanced Analysis']);
    expect(groups[0].actions.map((a) => a.targetViewId)).toEqual(['ipdrDataView']);
    expect(groups.every((g) => g.operatorTheme === undefined)).toBe(true);
  });

  it('mobile finance carries the operator themes', () => {
    const groups = ribbonGroupsFor('mobileFinanceAnalysis');
    expect(groups.map((g) => [g.id, g.operatorTheme])).toEqual([
      ['mfsOverview', undefined], ['nagadAnalysis', 'nagad'], ['bkashAnalysis', 'bkash'], ['roketAnalysis', 'roket'],
    ]);
    expect(groups[2].actions).toHaveLength(12);
  });

  it('other tabs have one unnamed group of all children with large navigate actions', () => {
    const [g] = ribbonGroupsFor('data');
    expect(g.name).toBeUndefined();
    expect(g.actions).toHaveLength(22);
    expect(g.actions[1]).toEqual({
      id: 'navigateToView_summary', label: 'CDR Summary', icon: 'chart', actionType: 'navigateToView',
      targetViewId: 'summary', displayType: 'large', disabled: false, tooltip: 'CDR Summary',
    });
  });

  it('every view of every tab is reachable from its ribbon', () => {
    const reachable = new Set<string>();
    for (const t of mainTabs) for (const g of ribbonGroupsFor(t.id)) for (const a of g.actions) reachable.add(a.targetViewId!);
    const standAlone = new Set(['entityProfiler', 'watchlist', 'investigationFiles', 'faceMatching', 'imageForensics', 'watchlistManagement', 'suspectRecognition']);
    const groupIds = new Set(viewRegistry.filter((v) => v.isServiceGroup).map((v) => v.id));
    const missing = allViewIds.filter((id) => !reachable.has(id) && !standAlone.has(id) && !groupIds.has(id) && !getViewById(id)!.isMainTab);
    expect(missing).toEqual([]);
  });
});

describe('keyboard shortcuts', () => {
  const key = (k: string, mods: Partial<{ ctrl: boolean; meta: boolean; alt: boolean; shift: boolean }> = {}) =>
    frameCommandFor({ key: k, ctrlKey: !!mods.ctrl, metaKey: !!mods.meta, altKey: !!mods.alt, shiftKey: !!mods.shift });

  it.each<[string, ReturnType<typeof key>]>([
    ['Ctrl+K', { kind: 'openDialog', dialog: 'search' }],
    ['Cmd+K', { kind: 'openDialog', dialog: 'search' }],
    ['Ctrl+/', { kind: 'openDialog', dialog: 'shortcuts' }],
    ['Cmd+E', { kind: 'openDialog', dialog: 'export' }],
    ['Ctrl+,', { kind: 'openDialog', dialog: 'settings' }],
    ['Ctrl+H', { kind: 'openDialog', dialog: 'shortcuts' }],
    ['Cmd+H', null],
    ['Ctrl+F', { kind: 'openDialog', dialog: 'search' }],
    ['F1', { kind: 'openDialog', dialog: 'shortcuts' }],
    ['F5', { kind: 'quickAction', action: 'refresh' }],
    ['Ctrl+A', { kind: 'quickAction', action: 'analytics' }],
    ['Ctrl+R', { kind: 'quickAction', action: 'report' }],
    ['Ctrl+P', { kind: 'quickAction', action: 'print' }],
    ['Ctrl+O', { kind: 'quickAction', action: 'upload' }],
    ['Ctrl+S', { kind: 'quickAction', action: 'share' }],
    ['Ctrl+1', { kind: 'tabIndex', index: 0 }],
    ['Ctrl+9', { kind: 'tabIndex', index: 8 }],
    ['Alt+Left', { kind: 'tabStep', step: -1 }],
    ['Alt+Right', { kind: 'tabStep', step: 1 }],
    ['Escape', { kind: 'closeDialog' }],
    ['Ctrl+Shift+K', null],
    ['plain k', null],
  ])('%s', (name, expected) => {
    const parts = name.split('+');
    const mods = { ctrl: parts.includes('Ctrl'), meta: parts.includes('Cmd'), alt: parts.includes('Alt'), shift: parts.includes('Shift') };
    let k = parts[parts.length - 1];
    if (name === 'plain k') k = 'k';
    else if (k === 'Left' || k === 'Right') k = 'Arrow' + k;
    else if (k.length === 1) k = mods.shift ? k.toUpperCase() : k.toLowerCase();
    expect(key(k, mods)).toEqual(expected);
  });
});
