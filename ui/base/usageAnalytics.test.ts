import { describe, expect, it, vi } from 'vitest';
import { ANALYTICS_KEY, EVENTS_KEY, UsageAnalytics } from './usageAnalytics';

function memoryStorage(): Storage {
  const m = new Map<string, string>();
  return {
    get length() { return m.size; },
    clear: () => m.clear(),
    getItem: (k) => (m.has(k) ? m.get(k)! : null),
    key: (i) => [...m.keys()][i] ?? null,
    removeItem: (k) => void m.delete(k),
    setItem: (k, v) => void m.set(k, String(v)),
  };
}

describe('usage record', () => {
  it('counts sessions across loads and keeps at most 1,000 events, dropping the oldest', () => {
    const s = memoryStorage();
    let now = 1000;
    new UsageAnalytics(s, () => now).endVisibleStretch();
    const u = new UsageAnalytics(s, () => now);
    expect(u.getSummary().totalSessions).toBe(2);
    for (let i = 0; i < 1001; i++) {
      now = 2000 + i;
      u.trackFeature('view', 'switch', { view: 'v' + i });
    }
    const events = JSON.parse(s.getItem(EVENTS_KEY)!);
    expect(events).toHaveLength(1000);
    expect(events[0].metadata.view).toBe('v1');
    expect(events[999]).toEqual({ feature: 'view', action: 'switch', timestamp: 3000, metadata: { view: 'v1000' } });
    const saved = JSON.parse(s.getItem(ANALYTICS_KEY)!);
    expect(saved.featureUsage.view).toEqual({ feature: 'view', usageCount: 1001, lastUsed: 3000, sessions: 0 });
    expect(saved.lastActivity).toBe(3000);
  });

  it('counts newSession metadata and the default action', () => {
    const s = memoryStorage();
    const u = new UsageAnalytics(s, () => 5);
    u.trackFeature('quick_action', undefined, { newSession: true });
    expect(u.getSummary().featureUsage.quick_action.sessions).toBe(1);
    expect(JSON.parse(s.getItem(EVENTS_KEY)!)[0].action).toBe('use');
  });

  it('adds a visible stretch once when the page is hidden and then closed', () => {
    const s = memoryStorage();
    let now = 0;
    const u = new UsageAnalytics(s, () => now);
    now = 1500;
    u.endVisibleStretch(); // hidden
    now = 9000;
    u.endVisibleStretch(); // unload while hidden
    expect(u.getSummary().totalUsageTime).toBe(1500);
    u.startVisibleStretch();
    now = 9500;
    u.endVisibleStretch();
    expect(JSON.parse(s.getItem(ANALYTICS_KEY)!).totalUsageTime).toBe(2000);
  });

  it('starts empty when the stored record is unreadable', () => {
    const s = memoryStorage();
    s.setItem(ANALYTICS_KEY, '{broken');
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    const u = new UsageAnalytics(s, () => 7);
    expect(err).toHaveBeenCalledWith('Failed to load analytics:', expect.anything());
    expect(u.getSummary()).toEqual({ totalSessions: 1, totalUsageTime: 0, featureUsage: {}, lastActivity: 7, firstSeen: 7 });
    err.mockRestore();
  });
});
