// AI flagging of SMS messages: one request per message, strictly one after
// the other, through the shared AI client. Only the fields the view shows are
// taken from an answer, and the message's own id always wins.
import { DEFAULT_AI_MODEL, executeAICallWithRetry, generateAIContent, parseAIError, unwrapJsonFence, type AIRequest, type AIResponse } from '../online';
import { smsSortTime, smsTimeText, sortByKey } from './smsKeys';
import type { SmsRecord } from './smsRecord';

export type SmsFlagType = 'obscene' | 'violent';
export type SmsCategory = 'Normal' | 'Sensitive' | 'Adult' | 'Criminal';
export const SMS_CATEGORIES: readonly SmsCategory[] = ['Normal', 'Sensitive', 'Adult', 'Criminal'];

export interface SmsAiAnalysis {
  smsId: string;
  isFlagged: boolean;
  flagType?: SmsFlagType;
  category?: SmsCategory;
  reason?: string;
}

export interface FlaggedSms extends SmsRecord {
  aiAnalysis: SmsAiAnalysis;
}

/** Ask before sending more messages than this in one run. */
export const CONFIRM_ABOVE = 100;

export function buildSmsFlaggingPrompt(content: string): string {
  return [
    'You are analysing one SMS message for a law-enforcement investigation.',
    '1. Determine whether the message contains pornographic/obscene or violent language. If it does, name the type: "obscene" or "violent".',
    '2. Put the message into exactly one category: "Normal", "Sensitive" (e.g., personal info, financial details), ' +
      '"Adult" (e.g., pornographic, obscene) or "Criminal" (e.g., scams, threats, illegal activities, violence).',
    '3. When the category is not "Normal", give a brief reason.',
    'Return only a JSON object of this shape:',
    '{"isFlagged": boolean, "flagType": "obscene" | "violent" | null, "category": "Normal" | "Sensitive" | "Adult" | "Criminal", "reason": string | null}',
    '',
    'SMS Content:',
    `"${content}"`,
  ].join('\n');
}

/** The analysis read from one answer; throws when the answer is not a JSON object. */
export function readFlaggingAnswer(text: string, smsId: string): SmsAiAnalysis {
  let value: unknown;
  try {
    value = unwrapJsonFence(text);
  } catch {
    throw new Error('The AI answer was not valid JSON.');
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) throw new Error('AI answer is not a JSON object');
  const a = value as Record<string, unknown>;
  const out: SmsAiAnalysis = { smsId, isFlagged: a.isFlagged === true };
  if (a.flagType === 'obscene' || a.flagType === 'violent') out.flagType = a.flagType;
  if (typeof a.category === 'string' && (SMS_CATEGORIES as readonly string[]).includes(a.category)) out.category = a.category as SmsCategory;
  if (typeof a.reason === 'string') out.reason = a.reason;
  return out;
}

export const failedAnalysis = (smsId: string): SmsAiAnalysis => ({ smsId, isFlagged: false, category: 'Normal', reason: 'AI analysis failed' });

export interface FlaggingRun {
  /** Called after each message with every result so far. */
  onProgress: (results: FlaggedSms[], done: number) => void;
  /** Called on each failed message with the error text so far and the AI client's own message for it. */
  onError: (errorText: string, cause: string) => void;
  /** Checked after each message: true stops the run there, keeping what came back. */
  cancelled: () => boolean;
  generate?: (request: AIRequest) => Promise<AIResponse>;
}

/** Runs the messages in order; resolves with the results and whether the run stopped early. */
export async function runSmsFlagging(records: readonly SmsRecord[], run: FlaggingRun): Promise<{ results: FlaggedSms[]; stopped: boolean }> {
  const generate = run.generate ?? generateAIContent;
  const results: FlaggedSms[] = [];
  let errorText = '';
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    let analysis: SmsAiAnalysis;
    try {
      const answer = await executeAICallWithRetry(() =>
        generate({ model: DEFAULT_AI_MODEL, contents: buildSmsFlaggingPrompt(r.Content), responseMimeType: 'application/json' }),
      );
      analysis = readFlaggingAnswer(answer.text.trim(), r.id);
    } catch (error) {
      analysis = failedAnalysis(r.id);
      errorText = errorText ? `${errorText}; Error on SMS ID ${r.id}` : `Error analyzing SMS ID ${r.id}. Some results may be incomplete.`;
      // The client's error already carries the user's sentence: shown as it is.
      run.onError(errorText, error instanceof Error ? error.message : String(error));
    }
    results.push({ ...r, aiAnalysis: analysis });
    run.onProgress(results.slice(), i + 1);
    if (run.cancelled() && i + 1 < records.length) return { results, stopped: true };
  }
  return { results, stopped: false };
}

/** The sentence for a failure outside the per-message step. */
export const runFailureText = (error: unknown) => parseAIError(error).userFriendlyMessage;

export type FlagSortKey = 'Timestamp' | 'Initiator' | 'Recipient' | 'Content' | 'aiFlagged' | 'aiCategory' | 'aiAnalysis' | 'fileName';
export interface FlagSort {
  key: FlagSortKey;
  dir: 'asc' | 'desc';
}
export const FLAG_PAGE_SIZE = 15;

const lower = (v: string | undefined) => (v ?? '').toLowerCase();

export function sortFlagged(rows: readonly FlaggedSms[], sort: FlagSort): FlaggedSms[] {
  switch (sort.key) {
    case 'Timestamp':
      return sortByKey(rows, smsSortTime, sort.dir);
    case 'Initiator':
      return sortByKey(rows, (r) => lower(r.Initiator), sort.dir);
    case 'Recipient':
      return sortByKey(rows, (r) => lower(r.Recipient), sort.dir);
    case 'Content':
      return sortByKey(rows, (r) => lower(r.Content), sort.dir);
    // Ascending puts flagged messages first.
    case 'aiFlagged':
      return sortByKey(rows, (r) => (r.aiAnalysis.isFlagged ? 0 : 1), sort.dir);
    case 'aiCategory':
      return sortByKey(rows, (r) => lower(r.aiAnalysis.category), sort.dir);
    // The reason column does not reorder.
    case 'aiAnalysis':
      return [...rows];
    default:
      return sortByKey(rows, (r) => lower(r.fileName), sort.dir);
  }
}

export interface FlagFilter {
  flagType: '' | SmsFlagType;
  category: '' | SmsCategory;
}

export function filterFlagged(rows: readonly FlaggedSms[], f: FlagFilter): FlaggedSms[] {
  return rows.filter((r) => (!f.flagType || r.aiAnalysis.flagType === f.flagType) && (!f.category || r.aiAnalysis.category === f.category));
}

/** The first 50 characters, "..." when longer. */
export function contentSnippet(text: string): string {
  const chars = Array.from(text);
  return chars.length > 50 ? `${chars.slice(0, 50).join('')}...` : text;
}

export const FLAG_CSV_HEADERS = ['Timestamp', 'Sender', 'Recipient', 'Content Snippet', 'Flagged', 'Flag Type', 'Category', 'AI Reason', 'Source File'];

export function flagCsvRows(rows: readonly FlaggedSms[]): unknown[][] {
  return rows.map((r) => [
    smsTimeText(r), r.Initiator, r.Recipient, contentSnippet(r.Content), r.aiAnalysis.isFlagged ? 'Yes' : 'No', r.aiAnalysis.flagType ?? 'N/A',
    r.aiAnalysis.category ?? 'N/A', r.aiAnalysis.reason ?? 'N/A', r.fileName,
  ]);
}
