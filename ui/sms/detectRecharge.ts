// Recharge (mobile top-up) confirmations among SMS records: recharge wording
// from an operator or mobile-money sender (or with an amount or id), with the
// amount and the transaction id read out of the message text.
import { listLowerContents } from './smsKeys';
import type { SmsRecord } from './smsRecord';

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
const CURRENCY = '(?:tk|bdt|taka|৳)';
const AMOUNT_PATTERNS = [
  new RegExp(`amount\\s*${NUM}\\s*(?:tk|bdt)`, 'i'),
  new RegExp(`${NUM}\\s*(?:tk|bdt)\\s*recharge`, 'i'),
  new RegExp(`recharge\\s*of\\s*(?:tk|bdt)?\\s*${NUM}`, 'i'),
  // "Tk 50", "Tk. 1,250.50", "BDT 100": the currency written first.
  new RegExp(`(?<![a-z])${CURRENCY}\\.?\\s*${NUM}`, 'i'),
  new RegExp(`${NUM}\\s*${CURRENCY}(?![a-z])`, 'i'),
];
// The label, then ":", "#", "-", "is" or "no." between it and the id.
const TRANSACTION_ID = /(?:transaction\s*id|trans\s*id|txn\s*id|trx\s*id|txnid|trxid)\s*(?:[:#-]|\bis\b|\bno\.?)?\s*([a-z0-9][a-z0-9_-]*)/i;
const WORD = /[a-z0-9_]+/gi;
const ID_WORD = /^[a-z0-9]{8,25}$/i;
const DIGITS = /^\d+$/;
const HAS_DIGIT = /\d/;
// What makes a message about a recharge: a service's confirmation of a
// transfer ("Send Money Tk 25,000 ... successful") is not one.
const RECHARGE_WORDING = /recharg|flexi\s*load|top[\s-]?up|airtime|air\s*time|রিচার্জ|ফ্লেক্সিলোড/i;

const asciiDigits = (text: string) => text.replace(/[\u09E6-\u09EF]/g, (c) => String(c.charCodeAt(0) - 0x09e6));
const valueOf = (num: string | undefined) => (num === undefined ? undefined : Number.parseFloat(asciiDigits(num).replace(/,/g, '')));

/** An id has a digit: a word of the message ("successful", "received") never is one. */
const idLike = (w: string) => HAS_DIGIT.test(w);

function fallbackId(c: string): string | undefined {
  for (const m of c.matchAll(WORD)) {
    const w = m[0];
    if (ID_WORD.test(w) && idLike(w) && (!DIGITS.test(w) || w.length > 12)) return w.toUpperCase();
  }
  return undefined;
}

const fromServiceText = (s: string) => rechargeSenderKeywords.some((k) => s.includes(k));

function readAmount(c: string): number | undefined {
  for (const p of AMOUNT_PATTERNS) {
    const m = p.exec(c);
    if (!m) continue;
    const v = valueOf(m[1]);
    // A run of commas alone reads as no number; the next pattern may still find one.
    if (v !== undefined && !Number.isNaN(v)) return v;
  }
  return undefined;
}

function readId(c: string): string | undefined {
  const m = TRANSACTION_ID.exec(c);
  return m && idLike(m[1]) ? m[1].toUpperCase() : undefined;
}

/**
 * The likely-recharge test alone (the view runs it over every record before
 * reading amounts): recharge wording, from a service sender or with an amount
 * or transaction id, so a friend's "please recharge my phone" stays out.
 */
export function isLikelyRecharge(record: SmsRecord, lowerContent?: string): boolean {
  const c = lowerContent ?? (record.Content ?? '').toLowerCase();
  if (!RECHARGE_WORDING.test(c)) return false;
  return fromServiceText((record.Initiator ?? '').toLowerCase()) || readAmount(c) !== undefined || readId(c) !== undefined;
}

export function detectRecharge(record: SmsRecord): RechargeRecord {
  const c = (record.Content ?? '').toLowerCase();
  const s = (record.Initiator ?? '').toLowerCase();
  const likely = isLikelyRecharge(record, c);
  const amount = readAmount(c);
  let transactionId = readId(c);
  if (likely && !transactionId && fromServiceText(s)) transactionId = fallbackId(c);

  const out: RechargeRecord = { ...record, isLikelyRecharge: likely };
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
