// Recharge (mobile top-up) confirmations among SMS records: operator and
// mobile-money senders or recharge wording, with the amount and the
// transaction id read out of the message text.
import { listLowerContents } from './smsKeys';
import type { SmsRecord } from './smsRecord';

export const rechargeContentKeywords = ['recharge successful', 'flexiload successful', 'amount', 'tk.', 'transaction id', 'successful to'];
export const rechargeSenderKeywords = [
  'flexiload', 'bkash', 'nagad', 'rocket', 'upay', 'skitto', 'grameenphone', 'robi', 'banglalink', 'airtel', 'teletalk',
];

export interface RechargeRecord extends SmsRecord {
  rechargeAmount?: number;
  transactionId?: string;
  isLikelyRecharge: boolean;
}

// A number: digits and commas, optionally a point and one or two digits.
// Bengali digits count as digits: operators write amounts in either script.
const NUM = '([\\d\\u09E6-\\u09EF,]+(?:\\.[\\d\\u09E6-\\u09EF]{1,2})?)';
const AMOUNT_PATTERNS = [
  new RegExp(`amount\\s*${NUM}\\s*(?:tk|bdt)`, 'i'),
  new RegExp(`${NUM}\\s*(?:tk|bdt)\\s*recharge`, 'i'),
  new RegExp(`recharge\\s*of\\s*(?:tk|bdt)?\\s*${NUM}`, 'i'),
];
const FALLBACK_AMOUNT = new RegExp(`${NUM}\\s*tk`, 'i');
const TRANSACTION_ID = /(?:transaction id|txn id|trxid)\s*[:is]?\s*([a-z0-9_-]+)/i;
const WORD = /[a-z0-9_]+/gi;
const ID_WORD = /^[a-z0-9]{8,25}$/i;
const DIGITS = /^\d+$/;

const asciiDigits = (text: string) => text.replace(/[\u09E6-\u09EF]/g, (c) => String(c.charCodeAt(0) - 0x09e6));
const valueOf = (num: string | undefined) => (num === undefined ? undefined : Number.parseFloat(asciiDigits(num).replace(/,/g, '')));

function fallbackId(c: string): string | undefined {
  for (const m of c.matchAll(WORD)) {
    const w = m[0];
    if (ID_WORD.test(w) && (!DIGITS.test(w) || w.length > 12)) return w.toUpperCase();
  }
  return undefined;
}

const fromServiceText = (s: string) => rechargeSenderKeywords.some((k) => s.includes(k));

/** The likely-recharge test alone (the view runs it over every record before reading amounts). */
export function isLikelyRecharge(record: SmsRecord, lowerContent?: string): boolean {
  const c = lowerContent ?? (record.Content ?? '').toLowerCase();
  return fromServiceText((record.Initiator ?? '').toLowerCase()) || rechargeContentKeywords.some((k) => c.includes(k));
}

export function detectRecharge(record: SmsRecord): RechargeRecord {
  const c = (record.Content ?? '').toLowerCase();
  const s = (record.Initiator ?? '').toLowerCase();
  const fromService = fromServiceText(s);
  const isLikelyRecharge = fromService || rechargeContentKeywords.some((k) => c.includes(k));

  let amount: number | undefined;
  for (const p of AMOUNT_PATTERNS) {
    const m = p.exec(c);
    if (m) {
      amount = valueOf(m[1]);
      break;
    }
  }
  const idMatch = TRANSACTION_ID.exec(c);
  let transactionId = idMatch ? idMatch[1].toUpperCase() : undefined;

  if (isLikelyRecharge && fromService && (!amount || !transactionId)) {
    if (!amount) {
      const m = FALLBACK_AMOUNT.exec(c);
      if (m) amount = valueOf(m[1]);
    }
    if (!transactionId) transactionId = fallbackId(c);
  }
  // A run of commas alone reads as no number.
  if (amount !== undefined && Number.isNaN(amount)) amount = undefined;

  const out: RechargeRecord = { ...record, isLikelyRecharge };
  if (amount !== undefined) out.rechargeAmount = amount;
  if (transactionId !== undefined) out.transactionId = transactionId;
  return out;
}

/** The likely recharges of a list, in list order, with amounts and ids read. */
export function rechargeList(records: readonly SmsRecord[]): RechargeRecord[] {
  const out: RechargeRecord[] = [];
  const contents = listLowerContents(records);
  for (let i = 0; i < records.length; i++) if (isLikelyRecharge(records[i], contents[i])) out.push(detectRecharge(records[i]));
  return out;
}
