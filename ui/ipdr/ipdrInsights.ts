// AI insights over IPDR: the statistical summary that goes into the request
// (never the records themselves), the prompt, and reading the findings.
import { DEFAULT_AI_MODEL, executeAICallWithRetry, generateAIContent, parseAIError, unwrapJsonFence, type AIRequest, type AIResponse } from '../online';
import { formatDateTime } from '../base/dateUtils';
import { extractHostnameBasic, formatBytesOrNA, recordVolume } from './ipdrFormat';
import type { IpdrRecord } from './ipdrRecord';

export interface IpdrAiInsight {
  title?: string;
  description?: string;
  severity?: string;
  entitiesInvolved?: string[];
  supportingData?: Record<string, string | number>;
  suggestedAction?: string;
}

const WEIGHT: Record<string, number> = { High: 3, Medium: 2, Low: 1 };
/** Weight of a severity; an unknown one weighs 0 (never NaN, which would break the order). */
export const severityWeight = (s: unknown) => (typeof s === 'string' && s in WEIGHT ? WEIGHT[s] : 0);

/** Highest severity first; equal weights keep the AI's order. */
export function orderInsights(list: readonly IpdrAiInsight[]): IpdrAiInsight[] {
  return list.map((x, i) => ({ x, i })).sort((a, b) => severityWeight(b.x.severity) - severityWeight(a.x.severity) || a.i - b.i).map((e) => e.x);
}

const text = (v: unknown) => (typeof v === 'string' ? v : '');
const entities = (i: IpdrAiInsight) => (Array.isArray(i.entitiesInvolved) ? i.entitiesInvolved.map((e) => String(e)) : []);

export function insightMatches(i: IpdrAiInsight, search: string): boolean {
  const s = search.trim().toLowerCase();
  if (!s) return true;
  return [text(i.title), text(i.description), text(i.suggestedAction), ...entities(i)].some((t) => t.toLowerCase().includes(s));
}

/** "supportingData" key written for people: a blank before each capital, first letter upper-cased. */
export const dataKeyLabel = (k: string) => {
  const spaced = k.replace(/([A-Z])/g, ' $1');
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
};

function topBy(records: readonly IpdrRecord[], keyOf: (r: IpdrRecord) => string | undefined, n: number, by: 'volume' | 'count') {
  const m = new Map<string, { key: string; count: number; volume: number }>();
  for (const r of records) {
    const k = keyOf(r);
    if (k === undefined || k === '') continue;
    let e = m.get(k);
    if (!e) m.set(k, (e = { key: k, count: 0, volume: 0 }));
    e.count++;
    e.volume += recordVolume(r);
  }
  return [...m.values()].map((e, i) => ({ e, i })).sort((a, b) => b.e[by] - a.e[by] || a.i - b.i).slice(0, n).map((x) => x.e);
}

const na = (v: unknown) => (v === undefined || v === null || v === '' ? 'N/A' : String(v));
const hostOf = (r: IpdrRecord) => (r.url === undefined ? undefined : extractHostnameBasic(r.url) || r.url);

export function buildIpdrAiSummary(records: readonly IpdrRecord[]): string {
  if (records.length === 0) return 'No IPDR data available for analysis.';
  const total = records.reduce((s, r) => s + recordVolume(r), 0);
  const list = (items: string[]) => (items.length ? items.join(', ') : 'None');
  const ips = (f: 'publicIP' | 'serverIP') => list(topBy(records, (r) => r[f], 5, 'volume').map((e) => `${e.key} (${e.count} sessions, ${formatBytesOrNA(e.volume)})`));
  const imeis = new Set(records.map((r) => r.imeisv).filter((v) => v !== undefined && v !== ''));
  const lines = [
    `- Total IPDR Records for Analysis: ${records.length}`,
    `- Overall Total Data Volume: ${formatBytesOrNA(total)}`,
    `- Top Public IPs (by volume): ${ips('publicIP')}`,
    `- Top Server IPs (by volume): ${ips('serverIP')}`,
    `- Top MSISDNs (by data volume): ${list(topBy(records, (r) => r.msisdn, 5, 'volume').map((e) => `${e.key} (${formatBytesOrNA(e.volume)})`))}`,
    `- Top Apps (by data volume): ${list(topBy(records, (r) => r.applicationType, 5, 'volume').map((e) => `${e.key} (${formatBytesOrNA(e.volume)})`))}`,
    `- Top 10 Accessed Hostnames/URLs (by session count): ${list(topBy(records, hostOf, 10, 'count').map((e) => `${e.key} (${e.count})`))}`,
    `- Distinct IMEIs observed: ${imeis.size}`,
    '',
    '- Sample Records (first few): ',
    ...records.slice(0, 5).map((r) => `  {msisdn: ${na(r.msisdn)}, imei: ${na(r.imeisv)}, publicIP: ${na(r.publicIP)}, serverIP: ${na(r.serverIP)}, app: ${na(r.applicationType)}, url: ${na(hostOf(r))}, dataUp: ${formatBytesOrNA(r.uplinkTrafficByte)}, dataDown: ${formatBytesOrNA(r.downlinkTrafficByte)}, time: ${r.startTime ? formatDateTime(r.startTime) : 'N/A'}}`),
  ];
  return lines.join('\n');
}

export function buildIpdrInsightsPrompt(summary: string): string {
  return [
    'You are an expert telecom fraud and anomaly detection analyst. Analyze the following summarized IPDR (Internet Protocol Detail Record) data to identify suspicious patterns, hidden links between entities, or anomalous activities relevant to a digital investigation. Highlight entities that stand out (MSISDN, IMSI, IMEI, Public IP, URL, Application Type).',
    '',
    'Key areas to focus on:',
    '1. Unusual Data Volumes: users or IPs with exceptionally high or low data usage compared to the rest.',
    '2. Suspicious Timing: activity between 1 AM and 5 AM (take the timestamps as local time).',
    '3. Anonymization Indicators: signs of TOR, VPN or proxy use in URLs, applications or server IPs.',
    '4. High IMEI-MSISDN Correlation: one IMEI used with many MSISDNs, or one MSISDN on many IMEIs.',
    '5. Anomalous Application Usage: rare, P2P or heavily encrypted messaging applications.',
    '6. Concentrated Server IP Access: many users reaching a few non-CDN server IPs, or one user reaching many IPs in a short time.',
    '7. Repetitive URL Access: the same URL or host accessed again and again in a pattern.',
    '8. Data Exfiltration Patterns: uplink traffic unusually large against downlink.',
    '9. Service Abuse: many short records to specific ports or applications.',
    '',
    'Data Summary:',
    summary,
    '',
    'Return a JSON array of objects, each with the fields "title", "description" (2-3 sentences), "severity" ("Low" | "Medium" | "High"), "entitiesInvolved" (array of strings), "supportingData" (optional object with 2-3 key data points) and "suggestedAction". Example:',
    '[{"title": "High data usage by one subscriber", "description": "MSISDN 8801XXXXXXXXX used far more data than any other user. The volume is concentrated on one application.", "severity": "Medium", "entitiesInvolved": ["MSISDN: 8801XXXXXXXXX", "App: Video"], "supportingData": {"totalVolume": "4.2 GB", "sessionCount": 120}, "suggestedAction": "Review the subscriber\'s sessions and the servers reached."}]',
    'If nothing significant is found, return an empty JSON array [].',
  ].join('\n');
}

export class InsightsFormatError extends Error {}

/** Runs the request; resolves with the findings, or rejects with the error to show as it is. */
export async function fetchIpdrInsights(records: readonly IpdrRecord[], generate: (r: AIRequest) => Promise<AIResponse> = generateAIContent): Promise<IpdrAiInsight[]> {
  const prompt = buildIpdrInsightsPrompt(buildIpdrAiSummary(records));
  // The client's error already carries the user's sentence.
  const answer = await executeAICallWithRetry(() => generate({ model: DEFAULT_AI_MODEL, contents: prompt, responseMimeType: 'application/json' }));
  const raw = answer.text.trim();
  let value: unknown;
  try {
    value = unwrapJsonFence(raw);
  } catch (error) {
    throw new InsightsFormatError(parseAIError(error).userFriendlyMessage);
  }
  if (!Array.isArray(value)) {
    throw new InsightsFormatError(`Received unexpected data format from AI. Expected an array of insights. Output: ${raw.slice(0, 100)}...`);
  }
  const kept = value.map(readInsight).filter((i): i is IpdrAiInsight => i !== null);
  if (kept.length < value.length) console.warn('Some AI insights had an unexpected structure and were left out.');
  return kept;
}

const TEXT_FIELDS = ['title', 'description', 'severity', 'suggestedAction'] as const;
const isPlainObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

/**
 * One finding as the page may show it, or null when it is not one: a text
 * field that is present must be a text (an object there would reach React as
 * a child), the entity list an array. Absent fields stay absent (shown empty).
 */
export function readInsight(x: unknown): IpdrAiInsight | null {
  if (!isPlainObject(x)) return null;
  if (TEXT_FIELDS.some((k) => x[k] !== undefined && x[k] !== null && typeof x[k] !== 'string')) return null;
  if (x.entitiesInvolved !== undefined && x.entitiesInvolved !== null && !Array.isArray(x.entitiesInvolved)) return null;
  const out: IpdrAiInsight = {};
  for (const k of TEXT_FIELDS) if (typeof x[k] === 'string') out[k] = x[k] as string;
  if (Array.isArray(x.entitiesInvolved)) out.entitiesInvolved = x.entitiesInvolved.map(asText);
  if (isPlainObject(x.supportingData)) {
    out.supportingData = Object.fromEntries(Object.entries(x.supportingData).map(([k, v]) => [k, typeof v === 'number' ? v : asText(v)]));
  }
  return out;
}

/** A value as text; objects as their JSON text rather than "[object Object]". */
const asText = (v: unknown) => (typeof v === 'object' && v !== null ? JSON.stringify(v) : String(v));

export const INSIGHTS_CSV_HEADERS = ['Title', 'Description', 'Severity', 'Entities Involved', 'Supporting Data', 'Suggested Action'];

export function insightsCsvRows(list: readonly IpdrAiInsight[]): unknown[][] {
  return list.map((i) => [text(i.title), text(i.description), text(i.severity), entities(i).join('; '),
    i.supportingData && typeof i.supportingData === 'object' ? JSON.stringify(i.supportingData) : 'N/A', text(i.suggestedAction)]);
}
