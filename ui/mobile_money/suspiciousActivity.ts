// AI review of the Nagad and bKash statements: the text summaries sent to the
// model, the prompts, the call and the check of the answer. The answer is
// data to show as text, never markup.
import { formatDateTime } from '../base/dateUtils';
import { askForJson, generateAIContent, UnexpectedAnswerError } from '../online';
import { formatAiMoney } from './amountForms';
import type { BkashRecord, NagadRecord } from './statementRecords';

export type Severity = 'Low' | 'Medium' | 'High';
const SEVERITIES = new Set(['Low', 'Medium', 'High']);

export interface MfsSuspiciousInsight {
  title: string;
  description: string;
  severity: Severity;
  entitiesInvolved: string[];
  supportingData?: Record<string, unknown>;
  suggestedAction: string;
}

const SAMPLE = 5;
const amount = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const time = (v: string | undefined) => (v ? formatDateTime(v) : 'N/A') || 'N/A';
const orNA = (v: unknown) => (v === undefined || v === null || v === '' ? 'N/A' : String(v));

/** The `n` most frequent non-empty values as "<value> (<count>)"; equal counts keep first appearance. */
function topCounts<R>(records: readonly R[], key: (r: R) => string | undefined, n: number): string {
  const counts = new Map<string, number>();
  for (const r of records) {
    const k = key(r);
    if (k) counts.set(k, (counts.get(k) ?? 0) + 1);
  }
  const top = [...counts].sort((a, b) => b[1] - a[1]).slice(0, n);
  return top.length ? top.map(([k, c]) => `${k} (${c})`).join(', ') : 'None';
}

interface Volume {
  count: number;
  volume: number;
}

function topVolumes(map: Map<string, Volume>, n: number): string {
  const top = [...map].filter(([, v]) => v.volume > 0).sort((a, b) => b[1].volume - a[1].volume).slice(0, n);
  return top.length ? top.map(([k, v]) => `${k} (${v.count} txns, ${formatAiMoney(v.volume)})`).join('; ') : 'None identified in sample';
}

function addVolume(map: Map<string, Volume>, key: string, value: number) {
  const v = map.get(key) ?? { count: 0, volume: 0 };
  v.count += 1;
  v.volume += value;
  map.set(key, v);
}

export function buildNagadAiSummary(records: readonly NagadRecord[]): string {
  if (records.length === 0) return 'No Nagad transaction data available for analysis.';
  let credit = 0;
  let debit = 0;
  const partners = new Map<string, Volume>();
  for (const r of records) {
    const a = amount(r.TXN_AMT);
    const isCredit = r.TXN_TYPE_DR_CR === 'CREDIT';
    const isDebit = r.TXN_TYPE_DR_CR === 'DEBIT';
    if (isCredit) credit += a;
    if (isDebit) debit += a;
    const p = r.TXN_WITH_ACC;
    if (p && p.trim() !== '' && p.trim().toUpperCase() !== 'SYSTEM') addVolume(partners, p, isCredit || isDebit ? a : 0);
  }
  return [
    `- Total Nagad Transactions for Analysis: ${records.length}`,
    `- Overall Total Amount Credited to Statement Account: ${formatAiMoney(credit)}`,
    `- Overall Total Amount Debited from Statement Account: ${formatAiMoney(debit)}`,
    `- Top Transaction Types: ${topCounts(records, (r) => r.TXN_TYPE, 5)}`,
    `- Top Interacting Accounts (by volume): ${topVolumes(partners, 5)}`,
    `- Top Channels Used: ${topCounts(records, (r) => r.CHANNEL, 3)}`,
    '',
    '- Sample Records (first few): ',
    ...records.slice(0, SAMPLE).map((r) =>
      `  {txnId: ${orNA(r.TXN_ID)}, type: ${orNA(r.TXN_TYPE)}, statementAcc: ${orNA(r.STATEMENT_FOR_ACC)}, partnerAcc: ${orNA(r.TXN_WITH_ACC)}, `
      + `direction: ${orNA(r.TXN_TYPE_DR_CR)}, amount: ${formatAiMoney(amount(r.TXN_AMT))}, time: ${time(r.TXN_DATE_TIME)}}`),
  ].join('\n');
}

export function buildBkashAiSummary(records: readonly BkashRecord[]): string {
  if (records.length === 0) return 'No bKash transaction data available for analysis.';
  let sent = 0;
  let received = 0;
  const senders = new Map<string, Volume>();
  const receivers = new Map<string, Volume>();
  for (const r of records) {
    const a = amount(r.transactedAmount);
    if (r.transactionDirection === 'DEBIT') {
      sent += a;
      if (r.sender) addVolume(senders, r.sender, a);
    } else if (r.transactionDirection === 'CREDIT') {
      received += a;
      if (r.receiver) addVolume(receivers, r.receiver, a);
    }
  }
  return [
    `- Total bKash Transactions for Analysis: ${records.length}`,
    `- Overall Total Amount Sent: ${formatAiMoney(sent)}`,
    `- Overall Total Amount Received: ${formatAiMoney(received)}`,
    `- Top Transaction Types: ${topCounts(records, (r) => r.trxType, 5)}`,
    `- Top Senders (by volume): ${topVolumes(senders, 3)}`,
    `- Top Receivers (by volume): ${topVolumes(receivers, 3)}`,
    '',
    '- Sample Records (first few): ',
    ...records.slice(0, SAMPLE).map((r) =>
      `  {trxId: ${orNA(r.trxId)}, type: ${orNA(r.trxType)}, sender: ${orNA(r.sender)}, receiver: ${orNA(r.receiver)}, `
      + `amount: ${formatAiMoney(amount(r.transactedAmount))}, time: ${time(r.transactionDate)}}`),
  ].join('\n');
}

const AREAS = (operator: string) => [
  ['Rapid Transactions', 'Many transactions in a very short time, especially between the same accounts.'],
  ['Large Volume Movements', 'Unusually large amounts moving in or out compared with the account\'s normal activity.'],
  ['Unusual Timing', 'Activity at off-peak hours, for example 1 AM - 5 AM.'],
  ['Layering/Structuring Patterns', 'Amounts split into many smaller transactions, or passed through several accounts, to stay under thresholds.'],
  ['High Velocity', 'Money received and sent on again almost at once.'],
  ['Pass-Through Activity', 'The account mostly forwards what it receives, keeping little balance.'],
  operator === 'Nagad'
    ? ['Anomalous Transaction Types or Channels', 'Types or channels that are rare or out of place for this account.']
    : ['Anomalous Transaction Types', 'Transaction types that are rare or out of place for this account.'],
];

function prompt(operator: 'Nagad' | 'bKash', summary: string, example: object): string {
  return [
    `You are an expert financial fraud analyst specializing in Mobile Financial Services (MFS) like ${operator}. `
    + `Analyze the following summarized ${operator} transaction data to identify suspicious patterns or anomalies.`,
    '',
    'Key areas to focus on:',
    ...AREAS(operator).map(([t, s], i) => `${i + 1}. ${t}: ${s}`),
    '',
    'Data Summary:',
    summary,
    '',
    'Return a JSON array of objects, each with these fields:',
    '- "title" (string): a short name for the suspicious activity;',
    '- "description" (string): two or three sentences explaining what was seen and why it is suspicious;',
    '- "severity" (string): "Low", "Medium" or "High";',
    '- "entitiesInvolved" (array of strings): account numbers, transaction types or other entities concerned;',
    '- "supportingData" (object, optional): 2-3 key data points backing the finding;',
    '- "suggestedAction" (string): what the investigator should do next.',
    '',
    'Example:',
    JSON.stringify(example, null, 2),
    '',
    'If no significant suspicious activities are found, return an empty JSON array: [].',
  ].join('\n');
}

export function buildNagadPrompt(records: readonly NagadRecord[]): string {
  return prompt('Nagad', buildNagadAiSummary(records), {
    title: 'High Frequency Small Debits',
    description: 'The statement account made many small debits to different accounts within a short period. This may indicate structuring.',
    severity: 'Medium',
    entitiesInvolved: ['01XXXXXXXXX', 'Send Money'],
    supportingData: { debitCount: 25, timeWindowHours: 2, averageAmount: 'BDT 450.00' },
    suggestedAction: 'Review the receiving accounts and check whether they are linked.',
  });
}

export function buildBkashPrompt(records: readonly BkashRecord[]): string {
  return prompt('bKash', buildBkashAiSummary(records), {
    title: 'Potential Structuring Activity',
    description: 'Several transfers just below a round amount were sent to one receiver within a day. This may be an attempt to avoid limits.',
    severity: 'High',
    entitiesInvolved: ['01XXXXXXXXX', '01YYYYYYYYY'],
    supportingData: { transferCount: 6, totalAmount: 'BDT 118000.00', periodHours: 20 },
    suggestedAction: 'Obtain the receiver\'s statement and check where the money went next.',
  });
}

function isInsight(x: unknown): x is MfsSuspiciousInsight {
  if (!x || typeof x !== 'object' || Array.isArray(x)) return false;
  const a = x as Record<string, unknown>;
  return typeof a.title === 'string' && typeof a.description === 'string' && typeof a.severity === 'string'
    && SEVERITIES.has(a.severity) && Array.isArray(a.entitiesInvolved);
}

/** Keeps the well-formed insights; anything but an array is an unexpected answer. */
export function checkInsights(value: unknown, answer: string): MfsSuspiciousInsight[] {
  if (!Array.isArray(value)) {
    throw new UnexpectedAnswerError('Received unexpected data format from AI. Expected an array of insights. Output: ' + answer.slice(0, 200) + '...');
  }
  const kept = value.filter(isInsight);
  if (kept.length < value.length) console.warn('Some AI insights had an unexpected structure and were left out.');
  return kept.map((a) => ({
    title: a.title, description: a.description, severity: a.severity,
    entitiesInvolved: a.entitiesInvolved.map((e) => (typeof e === 'object' && e !== null ? JSON.stringify(e) : String(e))),
    ...(a.supportingData && typeof a.supportingData === 'object' && !Array.isArray(a.supportingData) ? { supportingData: a.supportingData } : {}),
    suggestedAction: typeof a.suggestedAction === 'string' ? a.suggestedAction : '',
  }));
}

export type InsightResult = { ok: true; insights: MfsSuspiciousInsight[] } | { ok: false; message: string };

export async function runSuspiciousActivityReview(contents: string, generate: typeof generateAIContent = generateAIContent): Promise<InsightResult> {
  const answer = await askForJson(contents, checkInsights, generate);
  return answer.ok ? { ok: true, insights: answer.value } : answer;
}

/** Object values are shown as their JSON text. */
export function supportingValue(value: unknown): string {
  if (typeof value === 'object' && value !== null) return JSON.stringify(value);
  return String(value);
}
