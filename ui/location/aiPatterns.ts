// AI review of a sample of the filtered LAC records: the prompt, the call and
// the check of what comes back. The answer is data to show as text, never markup.
import { askForJson, generateAIContent, UnexpectedAnswerError } from '../online';
import type { LacRecord } from './lacRecord';

export const AI_SAMPLE_SIZE = 50;
const SEVERITIES = new Set(['Low', 'Medium', 'High']);

export interface LacAnomaly {
  entityId: string;
  patternType: string;
  description: string;
  severity: 'Low' | 'Medium' | 'High';
  supportingData?: Record<string, unknown>;
  lacCellId?: string;
}

const SAMPLE_FIELDS = ['DATE_TIME', 'MSISDN', 'OTHER_PARTY_NUMBER', 'USAGE_TYPE', 'CALL_DURATION', 'LAC', 'CELL_ID', 'IMEI'] as const;

/** The first records, each cut down to the fields the review needs, as indented JSON. */
export function buildSample(records: readonly LacRecord[]): string {
  const sample = records.slice(0, AI_SAMPLE_SIZE).map((r) => {
    const out: Record<string, unknown> = {};
    for (const f of SAMPLE_FIELDS) out[f] = r[f];
    return out;
  });
  return JSON.stringify(sample, null, 2);
}

export function buildPatternPrompt(records: readonly LacRecord[]): string {
  return [
    'You are a telecom fraud and anomaly analyst. Review the following sample of LAC/Cell location records',
    '(one network event per record: DATE_TIME, MSISDN, OTHER_PARTY_NUMBER, USAGE_TYPE, CALL_DURATION in seconds, LAC, CELL_ID, IMEI)',
    'and look for these suspicious patterns:',
    '1. "High SMS Volume": many SMS events (usage types such as "SMSMO", "SMSMT") for one MSISDN or IMEI within a short period or at one LAC-CELL_ID.',
    '2. "Rapid SIM/IMEI Change": one IMEI used with several MSISDNs, or one MSISDN used with several IMEIs, within a short time at one LAC-CELL_ID.',
    '3. "Frequent Short Calls from Same Cell ID": several calls with CALL_DURATION under 30 seconds at one LAC-CELL_ID for one MSISDN or IMEI.',
    '',
    'Answer with a JSON array only. Each element is an object with:',
    '- "entityId" (string): the MSISDN or IMEI concerned;',
    '- "patternType" (string): one of the three names above, or a more specific name derived from them;',
    '- "description" (string): a short explanation of what was seen;',
    '- "severity": "Low" | "Medium" | "High";',
    '- "supportingData" (object): 2 to 4 key figures taken from the sample, for example "smsCount", "timeWindowMinutes", "lacCellId",',
    '  "imeiCount", "msisdnCount", "shortCallCount", "callDurationSecondsAvg", "distinctOtherParties";',
    '- "lacCellId" (string, optional): the LAC-CELL_ID where the pattern was seen.',
    'If nothing suspicious is found, answer with an empty array []. Do not invent data: base every finding strictly on the sample.',
    '',
    'Data Sample:',
    buildSample(records),
  ].join('\n');
}

function isAnomaly(x: unknown): x is LacAnomaly {
  if (!x || typeof x !== 'object') return false;
  const a = x as Record<string, unknown>;
  return typeof a.entityId === 'string' && typeof a.patternType === 'string' && typeof a.description === 'string'
    && typeof a.severity === 'string' && SEVERITIES.has(a.severity);
}

/** Keeps the well-formed findings of a parsed answer; anything but an array is an unexpected answer. */
export function checkAnomalies(value: unknown, answer: string): LacAnomaly[] {
  if (!Array.isArray(value)) {
    throw new UnexpectedAnswerError(
      'Received unexpected data format from AI. Expected an array of anomalies. Output: ' + answer.slice(0, 200) + '...',
    );
  }
  const kept = value.filter(isAnomaly).map((a) => {
    const out: LacAnomaly = { entityId: a.entityId, patternType: a.patternType, description: a.description, severity: a.severity };
    if (a.supportingData && typeof a.supportingData === 'object' && !Array.isArray(a.supportingData)) out.supportingData = a.supportingData;
    if (typeof a.lacCellId === 'string' && a.lacCellId) out.lacCellId = a.lacCellId;
    return out;
  });
  if (kept.length < value.length) console.warn('Some AI results had unexpected structure and were filtered out.');
  return kept;
}

export type PatternReviewResult = { ok: true; anomalies: LacAnomaly[] } | { ok: false; message: string };

/** Runs the review; failures come back as the sentence to show under "AI Analysis Error". */
export async function reviewLacPatterns(
  records: readonly LacRecord[],
  generate: typeof generateAIContent = generateAIContent,
): Promise<PatternReviewResult> {
  const answer = await askForJson(buildPatternPrompt(records), checkAnomalies, generate);
  return answer.ok ? { ok: true, anomalies: answer.value } : answer;
}

export function supportingValue(value: unknown): string {
  if (Array.isArray(value)) return value.map((v) => (typeof v === 'object' && v !== null ? JSON.stringify(v) : String(v))).join(', ');
  if (typeof value === 'object' && value !== null) return JSON.stringify(value);
  return String(value);
}

export type PatternIcon = 'sms' | 'device' | 'call' | 'generic';

export function patternIcon(patternType: string): PatternIcon {
  const t = patternType.toLowerCase();
  if (t.includes('sms')) return 'sms';
  if (t.includes('sim') || t.includes('imei')) return 'device';
  if (t.includes('call')) return 'call';
  return 'generic';
}
