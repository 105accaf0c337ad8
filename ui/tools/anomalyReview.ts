// AI anomaly review of the busiest numbers, the handsets used with several
// SIMs and the SIMs used in several handsets: the entity list, the prompt and
// the check of the answer. Every value shown comes back as text.
import type { BehavioralFingerprint, DeviceAnalyticsEntry, SimCardAnalyticsEntry } from '../cdr';

export interface AnomalyEntitySummary {
  entityId: string;
  entityType: 'Number' | 'IMEI' | 'SIM';
  [field: string]: unknown;
}

export interface AiAnomaly {
  id: string;
  type: string;
  anomalyCategory: string;
  description: string;
  severity: string;
  supportingData: Record<string, string>;
  suggestedAction?: string;
}

export function buildEntityList(
  fingerprints: readonly BehavioralFingerprint[], devices: readonly DeviceAnalyticsEntry[], sims: readonly SimCardAnalyticsEntry[],
): AnomalyEntitySummary[] {
  const numbers = fingerprints.slice(0, 50).map((f) => ({
    entityId: f.number, entityType: 'Number' as const, totalInteractions: f.totalInteractions, avgCallDurationSeconds: f.avgCallDurationSeconds,
    callDirectionality: f.callDirectionality, smsDirectionality: f.smsDirectionality, primaryActivityFocus: f.primaryActivityFocus,
    dominantTimeSlot: f.dominantTimeSlot, hourlyActivity: f.hourlyActivity, topTowers: f.topTowers.slice(0, 3),
  }));
  const imeis = devices.filter((d) => d.associatedSims.length > 1).slice(0, 30).map((d) => ({
    entityId: d.imei, entityType: 'IMEI' as const, totalInteractions: d.recordCount, associatedSimsCount: d.associatedSims.length,
    simChangeCount: d.simChangeHistory.length, simChangeTimestamps: d.simChangeHistory.slice(0, 5).map((c) => c.timestamp.toISOString()),
  }));
  const simRows = sims.filter((s) => s.associatedImeis.length > 1).slice(0, 30).map((s) => ({
    entityId: s.simIdentifier, entityType: 'SIM' as const, totalInteractions: s.recordCount, associatedImeisCount: s.associatedImeis.length,
    imeiChangeCount: s.imeiChangeHistory.length,
  }));
  return [...numbers, ...imeis, ...simRows];
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/**
 * The line above Run: what the review looks at. Only handsets with several
 * SIMs and SIMs in several handsets are reviewed, so it says that (a bare
 * "0 IMEIs, 1 SIMs" reads as a contradiction of Device Analysis' totals).
 */
export function anomalyReadyLine(
  entities: readonly AnomalyEntitySummary[], devices: readonly DeviceAnalyticsEntry[], sims: readonly SimCardAnalyticsEntry[],
): string {
  const numbers = entities.filter((e) => e.entityType === 'Number').length;
  const multiSim = devices.filter((d) => d.associatedSims.length > 1).length;
  const movedSims = sims.filter((s) => s.associatedImeis.length > 1).length;
  return `Ready to analyze: ${plural(numbers, 'number', 'numbers')}, ${plural(multiSim, 'handset', 'handsets')} with several SIMs, `
    + `${plural(movedSims, 'SIM', 'SIMs')} in several handsets`;
}

export function buildAnomalyDetectionPrompt(entities: readonly AnomalyEntitySummary[]): string {
  return [
    'You are an expert forensic data analyst specialising in telecom fraud detection.',
    'Task: find suspicious anomalies in the following summarised entities (phone numbers, handsets by IMEI and SIM cards).',
    'Look for these patterns:',
    '1. SIM box or gateway activity: high call count, mostly outgoing, very short or uniform call duration, only 1-2 towers, a distinct dominant time slot.',
    '2. Late-night activity: dominant "night" hours (00:00 - 05:00) with unbalanced direction.',
    '3. Rapid device swapping: one SIM moving between many handsets.',
    '4. Rapid SIM swapping: one handset used with many SIMs.',
    '5. High-volume bursts of activity.',
    '6. Call-pattern anomalies: calls under 5 seconds, high frequency to one number, unusual times.',
    '7. SMS spam patterns.',
    '8. Location anomalies.',
    '9. Communication-network anomalies.',
    '10. Behavioural shifts.',
    '',
    'Entities:',
    JSON.stringify(entities, null, 2),
    '',
    'Required output: a JSON array of objects with these fields:',
    '{ "id": "entity id", "type": "Number" | "IMEI" | "SIM", "anomalyCategory": "short title, e.g. Possible SIM Box",',
    '  "description": "2-3 sentences", "severity": "High" | "Medium" | "Low",',
    '  "supportingData": { 3-5 named metrics, e.g. "nightCalls": "80%", "avgDuration": "10s", "towerCount": 2, "outgoingRatio": "95%" },',
    '  "suggestedAction": "optional text" }',
    'Severity: High = clear indicators of fraud, illegal activity or high risk (SIM box, cloning, rapid swapping); Medium = suspicious but possibly legitimate; Low = minor or possibly normal.',
    'If nothing significant is found, answer with an empty array []. Leave normal entities out.',
  ].join('\n');
}

const asText = (v: unknown): string => (typeof v === 'string' ? v : v === undefined || v === null ? '' : typeof v === 'object' ? JSON.stringify(v) : String(v));

/**
 * Keeps the elements that carry the fields the view shows (id, type, category,
 * description, severity), each value as text; the rest are dropped and counted.
 */
export function checkAnomalyList(value: unknown): { anomalies: AiAnomaly[]; dropped: number } {
  if (!Array.isArray(value)) throw new Error('AI response was not a valid JSON array.');
  const anomalies: AiAnomaly[] = [];
  let dropped = 0;
  for (const item of value) {
    const a = item && typeof item === 'object' && !Array.isArray(item) ? (item as Record<string, unknown>) : null;
    const ok = a && ['id', 'type', 'anomalyCategory', 'description', 'severity'].every((k) => {
      const v = a[k];
      return (typeof v === 'string' && v.trim() !== '') || typeof v === 'number';
    });
    if (!a || !ok) {
      dropped++;
      continue;
    }
    const data = a.supportingData && typeof a.supportingData === 'object' && !Array.isArray(a.supportingData)
      ? Object.fromEntries(Object.entries(a.supportingData as Record<string, unknown>).map(([k, v]) => [k, asText(v)]))
      : {};
    anomalies.push({
      id: asText(a.id), type: asText(a.type), anomalyCategory: asText(a.anomalyCategory), description: asText(a.description),
      severity: asText(a.severity), supportingData: data, ...(a.suggestedAction !== undefined ? { suggestedAction: asText(a.suggestedAction) } : {}),
    });
  }
  return { anomalies, dropped };
}

const SEVERITY_RANK: Record<string, number> = { High: 3, Medium: 2, Low: 1 };
const collator = new Intl.Collator();

export type AnomalySortField = 'severity' | 'category' | 'id';

export function displayedAnomalies(
  list: readonly AiAnomaly[], o: { search: string; severity: string; type: string; sort: AnomalySortField; dir: 'asc' | 'desc' },
): AiAnomaly[] {
  const q = o.search.toLowerCase();
  const kept = list.filter((a) =>
    (!q || [a.id, a.anomalyCategory, a.description, a.type].some((t) => t.toLowerCase().includes(q)))
    && (o.severity === 'All' || a.severity === o.severity) && (o.type === 'All' || a.type === o.type));
  const base = [...kept].sort((x, y) =>
    o.sort === 'severity' ? (SEVERITY_RANK[y.severity] ?? 0) - (SEVERITY_RANK[x.severity] ?? 0)
      : o.sort === 'category' ? collator.compare(x.anomalyCategory, y.anomalyCategory) : collator.compare(x.id, y.id));
  return o.dir === 'desc' ? base : base.reverse();
}

export function anomalyStatistics(list: readonly AiAnomaly[]) {
  const byType: Record<string, number> = {};
  for (const a of list) byType[a.type] = (byType[a.type] ?? 0) + 1;
  return {
    total: list.length, high: list.filter((a) => a.severity === 'High').length, medium: list.filter((a) => a.severity === 'Medium').length,
    low: list.filter((a) => a.severity === 'Low').length, byType,
  };
}

/** "2024-01-05T10-20-30": the ISO time with ":" and "." replaced and the milliseconds and zone dropped. */
export const exportStamp = (d = new Date()) => d.toISOString().replace(/[:.]/g, '-').slice(0, -5);

export const ANOMALY_CSV_HEADERS = ['ID', 'Type', 'Category', 'Severity', 'Description', 'Supporting Data', 'Suggested Action'];
export const anomalyRows = (list: readonly AiAnomaly[]) =>
  list.map((a) => [a.id, a.type, a.anomalyCategory, a.severity, a.description, JSON.stringify(a.supportingData ?? {}), a.suggestedAction ?? 'N/A']);

/** "nightCalls" -> "night Calls". */
export const evidenceLabel = (key: string) => key.replace(/([A-Z])/g, ' $1');
