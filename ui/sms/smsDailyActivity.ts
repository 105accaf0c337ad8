// Daily SMS volume and the dashboard's totals and top lists over the
// filtered records. Days are local calendar days, as in every other view.
import { distinctNumbers } from '../records/caseModel';
import { localDayText } from '../base/dayBounds';
import { listTimes } from './smsKeys';
import type { SmsRecord } from './smsRecord';

export interface SmsDailyActivity {
  date: string;
  sent: number;
  received: number;
  total: number;
}

/** One entry per day with at least one readable time, in date order. */
export function smsDailyActivity(records: readonly SmsRecord[]): SmsDailyActivity[] {
  const days = new Map<string, SmsDailyActivity>();
  // Most messages of a day follow each other: reuse the last day's bounds
  // instead of formatting a date for every message.
  let dayStart = NaN;
  let dayEnd = NaN;
  let current: SmsDailyActivity | undefined;
  const times = listTimes(records);
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    const t = times[i];
    if (Number.isNaN(t)) continue;
    if (!(t >= dayStart && t < dayEnd)) {
      const date = localDayText(t);
      const d = new Date(t);
      dayStart = new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
      dayEnd = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1).getTime();
      current = days.get(date);
      if (!current) {
        current = { date, sent: 0, received: 0, total: 0 };
        days.set(date, current);
      }
    }
    current!.total++;
    if (r.OriginalDirection === 'SMSMO') current!.sent++;
    else if (r.OriginalDirection === 'SMSMT') current!.received++;
  }
  return [...days.values()].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

export interface SmsDashboardTotals {
  totalSMS: number;
  sentSMS: number;
  receivedSMS: number;
  uniqueInitiators: number;
  uniqueRecipients: number;
  /** Distinct numbers on either side in the case's number form: a number that sent and received counts once. */
  uniqueNumbers: number;
}

export interface SmsPartyCount {
  number: string;
  count: number;
}

export interface SmsDashboard {
  totals: SmsDashboardTotals;
  topSenders: SmsPartyCount[];
  topRecipients: SmsPartyCount[];
}

const top10 = (counts: Map<string | undefined, number>): SmsPartyCount[] =>
  [...counts.entries()]
    .map(([number, count]) => ({ number: number ?? 'N/A', count }))
    .sort((a, b) => b.count - a.count)
    .slice(0, 10);

export function smsDashboard(records: readonly SmsRecord[]): SmsDashboard {
  let sentSMS = 0;
  let receivedSMS = 0;
  // An absent party counts as one value of its own.
  const initiators = new Set<string | undefined>();
  const recipients = new Set<string | undefined>();
  const senders = new Map<string | undefined, number>();
  const receivers = new Map<string | undefined, number>();
  for (const r of records) {
    initiators.add(r.Initiator);
    recipients.add(r.Recipient);
    if (r.OriginalDirection === 'SMSMO') {
      sentSMS++;
      senders.set(r.Initiator, (senders.get(r.Initiator) ?? 0) + 1);
    } else if (r.OriginalDirection === 'SMSMT') {
      receivedSMS++;
      receivers.set(r.Recipient, (receivers.get(r.Recipient) ?? 0) + 1);
    }
  }
  return {
    totals: {
      totalSMS: records.length, sentSMS, receivedSMS, uniqueInitiators: initiators.size, uniqueRecipients: recipients.size,
      uniqueNumbers: distinctNumbers([...initiators, ...recipients]),
    },
    topSenders: top10(senders),
    topRecipients: top10(receivers),
  };
}

/** Bar width of the timeline: between 15 and 30, narrower with more days. */
export const timelineBarSize = (days: number) => Math.max(15, Math.min(30, 400 / Math.max(days, 1)));
