// A local record of which features are used. Nothing leaves the machine and
// nothing inside the workbench reads it back.

export interface FeatureUsage {
  feature: string;
  usageCount: number;
  lastUsed: number;
  sessions: number;
}

export interface UsageAnalyticsSummary {
  totalSessions: number;
  totalUsageTime: number;
  featureUsage: Record<string, FeatureUsage>;
  lastActivity: number;
  firstSeen: number;
}

export interface UsageEvent {
  feature: string;
  action: string;
  timestamp: number;
  metadata?: Record<string, unknown>;
}

export const ANALYTICS_KEY = 'vantrelAnalytics';
export const EVENTS_KEY = 'vantrelEvents';
const MAX_EVENTS = 1000;

function emptySummary(now: number): UsageAnalyticsSummary {
  return { totalSessions: 0, totalUsageTime: 0, featureUsage: {}, lastActivity: now, firstSeen: now };
}

export class UsageAnalytics {
  private summary: UsageAnalyticsSummary;
  private visibleSince: number | null;

  constructor(private readonly storage: Storage, private readonly now: () => number = Date.now) {
    this.summary = this.load();
    this.summary.totalSessions += 1;
    this.visibleSince = this.now();
  }

  private load(): UsageAnalyticsSummary {
    const now = this.now();
    try {
      const raw = this.storage.getItem(ANALYTICS_KEY);
      if (raw === null) return emptySummary(now);
      const parsed = JSON.parse(raw) as UsageAnalyticsSummary;
      if (!parsed || typeof parsed !== 'object') throw new Error('not an object');
      return { ...emptySummary(now), ...parsed, featureUsage: { ...(parsed.featureUsage ?? {}) } };
    } catch (error) {
      console.error('Failed to load analytics:', error);
      return emptySummary(now);
    }
  }

  private save(): void {
    try {
      this.storage.setItem(ANALYTICS_KEY, JSON.stringify(this.summary));
    } catch (error) {
      console.error('Failed to save analytics:', error);
    }
  }

  /** Ends the current visible stretch (page hidden or unloading); each stretch is counted once. */
  endVisibleStretch(): void {
    if (this.visibleSince === null) return;
    const now = this.now();
    this.summary.totalUsageTime += now - this.visibleSince;
    this.visibleSince = null;
    this.summary.lastActivity = now;
    this.save();
  }

  startVisibleStretch(): void {
    if (this.visibleSince === null) this.visibleSince = this.now();
  }

  trackFeature(feature: string, action = 'use', metadata?: Record<string, unknown>): void {
    const now = this.now();
    const entry = this.summary.featureUsage[feature] ?? { feature, usageCount: 0, lastUsed: now, sessions: 0 };
    entry.usageCount += 1;
    entry.lastUsed = now;
    if (metadata?.newSession === true) entry.sessions += 1;
    this.summary.featureUsage[feature] = entry;
    try {
      let events: UsageEvent[] = [];
      const raw = this.storage.getItem(EVENTS_KEY);
      if (raw) {
        const parsed = JSON.parse(raw);
        if (Array.isArray(parsed)) events = parsed;
      }
      events.push({ feature, action, timestamp: now, metadata });
      if (events.length > MAX_EVENTS) events = events.slice(events.length - MAX_EVENTS);
      this.storage.setItem(EVENTS_KEY, JSON.stringify(events));
    } catch (error) {
      console.error('Failed to store usage event:', error);
    }
    this.summary.lastActivity = now;
    this.save();
  }

  getSummary(): UsageAnalyticsSummary {
    return this.summary;
  }
}

let instance: UsageAnalytics | null = null;

/** The one usage record of the page, created on first use and tied to page visibility. */
export function usageAnalytics(): UsageAnalytics | null {
  if (instance) return instance;
  if (typeof window === 'undefined') return null;
  let storage: Storage;
  try {
    storage = window.localStorage;
  } catch {
    return null;
  }
  const record = new UsageAnalytics(storage);
  instance = record;
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') record.endVisibleStretch();
    else record.startVisibleStretch();
  });
  window.addEventListener('pagehide', () => record.endVisibleStretch());
  window.addEventListener('beforeunload', () => record.endVisibleStretch());
  return record;
}

export function trackFeature(feature: string, action = 'use', metadata?: Record<string, unknown>): void {
  usageAnalytics()?.trackFeature(feature, action, metadata);
}
