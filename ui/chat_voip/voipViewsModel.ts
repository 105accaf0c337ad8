// What the VoIP views compute: grid sort and CSV rows, call-graph element
// styles, and the AI provider identification (prompt, batching, answer check).
import { parseDate } from '../base/dateUtils';
import { exportRows, type ExportRows } from '../base/exportUtils';
import { DEFAULT_AI_MODEL, executeAICallWithRetry, generateAIContent, parseAIError, unwrapJsonFence, type AIRequest, type AIResponse } from '../online';
import type { ElementDefinition } from 'cytoscape';
import type { RenderEdge, RenderNode } from '../graphs';
import { minutesOf, type VoipGraphData } from './voipFilters';
import { VOIP_GRID_FIELDS, voipCellText } from './voipCallColumns';
import { fieldTitle } from '../records/sourceDescription';
import { VOIP_DESCRIPTION } from './voipDescription';
import type { VoipRecord } from './voipRecord';
import { fieldsByPlace, pickRows } from '../records/rowColumns';

export type VoipSortKey = 'timestamp' | 'sourcePhoneNumber' | 'destinationPhoneNumber' | 'direction' | 'callType' | 'ipAddress' | 'durationMinutes';
export interface VoipSort {
  key: VoipSortKey;
  dir: 'asc' | 'desc';
}

export const DEFAULT_VOIP_SORT: VoipSort = { key: 'timestamp', dir: 'desc' };

/** Next sort after a click on a column header. */
export function nextVoipSort(current: VoipSort, key: VoipSortKey): VoipSort {
  if (current.key === key) return { key, dir: current.dir === 'asc' ? 'desc' : 'asc' };
  return { key, dir: key === 'timestamp' ? 'desc' : 'asc' };
}

/**
 * Sorts by precomputed keys: times by their parsed value (unreadable as 0),
 * durations as numbers, texts by one collator.
 */
export function sortVoipRecords(records: readonly VoipRecord[], sort: VoipSort): VoipRecord[] {
  const dir = sort.dir === 'asc' ? 1 : -1;
  const n = records.length;
  const idx = Array.from({ length: n }, (_, i) => i);
  // The keys are read by place: a list kept as columns makes no record for them.
  const fields = fieldsByPlace(records);
  if (sort.key === 'timestamp' || sort.key === 'durationMinutes') {
    const keys = new Float64Array(n);
    for (let i = 0; i < n; i++) {
      const r = fields(i);
      keys[i] = sort.key === 'timestamp' ? parseDate(r.timestamp)?.getTime() ?? 0 : minutesOf(r);
    }
    idx.sort((a, b) => (keys[a] - keys[b]) * dir || a - b);
  } else {
    const collator = new Intl.Collator();
    const key = sort.key;
    const keys = Array.from({ length: n }, (_, i) => String(fields(i)[key] ?? ''));
    idx.sort((a, b) => collator.compare(keys[a], keys[b]) * dir || a - b);
  }
  return pickRows(records, idx);
}

/** The grid's export heads: its column titles, then the source file. */
export const VOIP_CSV_HEADERS = [...VOIP_GRID_FIELDS.map((f) => fieldTitle(VOIP_DESCRIPTION, f)), 'Source File'];

/** The VoIP grid's CSV rows, made as the export reads them. */
export function voipExportRows(records: readonly VoipRecord[]): ExportRows {
  return exportRows(records, (r) => [...VOIP_GRID_FIELDS.map((f) => voipCellText(r, f)), r.fileName]);
}

// An IP profile's export: the grid's columns but the IP, which is the profile's own.
const PROFILE_FIELDS = VOIP_GRID_FIELDS.filter((f) => f !== 'ipAddress');
export const IP_PROFILE_CSV_HEADERS = PROFILE_FIELDS.map((f) => fieldTitle(VOIP_DESCRIPTION, f));

export function ipProfileCsvRows(records: readonly VoipRecord[]): string[][] {
  return records.map((r) => PROFILE_FIELDS.map((f) => voipCellText(r, f)));
}

const clamp = (x: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, x));

export function voipNodeSize(callCount: number): number {
  return clamp(2 * (callCount || 1) + 20, 25, 60);
}

export function voipEdgeWidth(callCount: number): number {
  return clamp(callCount, 1.5, 8);
}

/** The call network as graph elements, sized by call count. */
export function voipElements(graph: VoipGraphData): ElementDefinition[] {
  return [
    ...graph.nodes.map((n) => ({ group: 'nodes' as const, data: { ...n.data, size: voipNodeSize(n.data.callCount) } })),
    ...graph.edges.map((e) => ({ group: 'edges' as const, data: { ...e.data, width: voipEdgeWidth(e.data.callCount) } })),
  ];
}

const NODE_FILL = '#6366f1';
const NODE_RING = '#4338ca';
const SELECTED = '#f59e0b';
const EDGE_COLOUR = '#a78bfa';

/**
 * The call network in the graph renderer's terms: numbers in indigo sized by
 * their calls, calls as violet arrows. A hidden number takes its calls with it.
 */
export function voipRenderElements(graph: VoipGraphData, hidden: ReadonlySet<string> = new Set()): { nodes: RenderNode[]; edges: RenderEdge[] } {
  const nodes: RenderNode[] = [];
  const shown = new Set<string>();
  for (const { data: d } of graph.nodes) {
    if (hidden.has(d.id)) continue;
    shown.add(d.id);
    nodes.push({
      id: d.id, label: d.label, size: voipNodeSize(d.callCount), color: NODE_FILL, borderColor: NODE_RING, shape: 'circle',
      selectedColor: SELECTED, selectedBorderColor: SELECTED,
    });
  }
  const edges: RenderEdge[] = [];
  for (const { data: d } of graph.edges) {
    if (hidden.has(d.id) || !shown.has(d.source) || !shown.has(d.target)) continue;
    edges.push({ id: d.id, source: d.source, target: d.target, width: voipEdgeWidth(d.callCount), color: EDGE_COLOUR, arrow: true, selectedColor: SELECTED });
  }
  return { nodes, edges };
}

// ---------- AI provider identification ----------

export interface VoipAppIdResult {
  ipAddress: string;
  likelyProvider: string;
  confidence: string;
  reasoning: string;
}

/** IPs per request: small enough for the model to answer every one of them. */
export const APP_ID_BATCH_SIZE = 200;

export function distinctIps(records: readonly VoipRecord[]): string[] {
  const seen = new Set<string>();
  for (const r of records) {
    const ip = r.ipAddress?.trim();
    if (ip) seen.add(ip);
  }
  return [...seen];
}

export function buildVoipAppIdPrompt(ips: readonly string[]): string {
  return [
    'You are a telecom intelligence analyst.',
    'Your task: for the list of IP addresses below, use your knowledge of internet infrastructure, and specifically of Bangladeshi VoIP/IP Telephony Service Providers (ITSP), to name the most likely provider of each IP address.',
    'Known Bangladeshi ITSPs include, but are not limited to: Brilliant, Alaap, AmberIT, Dial, Agnitalk, Orbitalk.',
    'For each IP address, answer with one JSON object with these fields: "ipAddress", "likelyProvider" (your best guess, e.g. "Brilliant", "AmberIT", "General ISP" or "Unknown"), "confidence" ("High" | "Medium" | "Low" | "Unknown") and "reasoning" (a brief explanation). Put all objects in a single JSON array. Use "Unknown" as the provider when none can be determined.',
    'List of IP Addresses to analyze:',
    JSON.stringify(ips),
  ].join('\n\n');
}

const text = (v: unknown, fallback: string) => (v === undefined || v === null ? fallback : typeof v === 'string' ? v : typeof v === 'object' ? JSON.stringify(v) : String(v));

/** The answer's rows; anything but a JSON array fails. Values become text. */
export function readAppIdAnswer(answer: string): VoipAppIdResult[] {
  const parsed = unwrapJsonFence(answer);
  if (!Array.isArray(parsed)) throw new Error('AI response was not a JSON array.');
  return parsed
    .filter((e): e is Record<string, unknown> => e !== null && typeof e === 'object' && !Array.isArray(e))
    .map((e) => ({
      ipAddress: text(e.ipAddress, ''),
      likelyProvider: text(e.likelyProvider, 'Unknown'),
      confidence: text(e.confidence, 'Unknown'),
      reasoning: text(e.reasoning, ''),
    }));
}

export interface AppIdBatchFailure {
  batch: number;
  firstIp: string;
  lastIp: string;
  count: number;
  message: string;
}

export interface AppIdRun {
  results: VoipAppIdResult[];
  failures: AppIdBatchFailure[];
  batches: number;
}

/**
 * Asks for the providers APP_ID_BATCH_SIZE IPs at a time, one request after
 * the other, and merges the answers in IP order of the batches; a failed
 * batch is listed and the others are kept.
 */
export async function identifyVoipProviders(
  ips: readonly string[],
  options: { generate?: (r: AIRequest) => Promise<AIResponse>; batchSize?: number; onProgress?: (done: number, total: number) => void } = {},
): Promise<AppIdRun> {
  const generate = options.generate ?? generateAIContent;
  const size = options.batchSize ?? APP_ID_BATCH_SIZE;
  const batches = Math.ceil(ips.length / size);
  const results: VoipAppIdResult[] = [];
  const failures: AppIdBatchFailure[] = [];
  for (let b = 0; b < batches; b++) {
    const part = ips.slice(b * size, (b + 1) * size);
    let message: string | null = null;
    try {
      const answer = await executeAICallWithRetry(() =>
        generate({ model: DEFAULT_AI_MODEL, contents: buildVoipAppIdPrompt(part), responseMimeType: 'application/json' }),
      );
      try {
        results.push(...readAppIdAnswer(answer.text));
      } catch (e) {
        message = parseAIError(e).userFriendlyMessage;
      }
    } catch (e) {
      // The client's error already carries the user's sentence.
      message = e instanceof Error ? e.message : String(e);
    }
    if (message !== null) failures.push({ batch: b + 1, firstIp: part[0], lastIp: part[part.length - 1], count: part.length, message });
    options.onProgress?.(b + 1, batches);
  }
  return { results, failures, batches };
}

export function confidenceClass(c: string): string {
  const k = c.toLowerCase();
  return k === 'high' || k === 'medium' || k === 'low' ? `cv-conf-${k}` : 'cv-conf-other';
}
