// Runs under Asia/Dhaka and America/New_York: days are local calendar days.
import { describe, expect, it } from 'vitest';
import { smsDailyActivity, smsDashboard, timelineBarSize } from './smsDailyActivity';
import type { SmsRecord } from './smsRecord';

let n = 0;
const sms = (Timestamp: string | undefined, OriginalDirection: string | undefined, Initiator?: string, Recipient?: string): SmsRecord => ({
  id: `r${n++}`, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: 2, Content: 'x', Timestamp, OriginalDirection, Initiator, Recipient,
});
// Local wall-clock times, stored the way the import stores them (ISO UTC text).
const local = (d: number, h: number, m = 0) => new Date(2026, 2, d, h, m).toISOString();

describe('SMS daily activity', () => {
  it('buckets messages by the local calendar day, midnight starting the next day', () => {
    const days = smsDailyActivity([
      sms(local(5, 3), 'SMSMO'),
      sms(local(4, 23, 59), 'SMSMT'),
      sms(local(5, 0, 0), 'SMSMT'),
      sms(local(5, 23, 59), 'MO'),
      sms(local(6, 0, 0), 'SMSMO'),
      sms('not a time', 'SMSMO'),
      sms(undefined, 'SMSMO'),
      sms(local(4, 0, 0), 'SMSMO'),
    ]);
    expect(days).toEqual([
      { date: '2026-03-04', sent: 1, received: 1, total: 2 },
      { date: '2026-03-05', sent: 1, received: 1, total: 3 },
      { date: '2026-03-06', sent: 1, received: 0, total: 1 },
    ]);
  });

  it('reads operator time texts as local wall-clock times', () => {
    expect(smsDailyActivity([sms('2026-03-05 00:30:00', 'SMSMO'), sms('2026-03-04 23:30:00', 'SMSMT')]).map((d) => d.date)).toEqual([
      '2026-03-04', '2026-03-05',
    ]);
  });
});

describe('SMS dashboard', () => {
  it('counts directions exactly, unique parties per side and the top lists', () => {
    const d = smsDashboard([
      sms(local(1, 9), 'SMSMO', 'A', 'B'),
      sms(local(1, 9), 'SMSMO', 'A', 'C'),
      sms(local(1, 9), 'SMSMT', 'B', 'A'),
      sms(local(1, 9), 'MO', 'A', undefined),
      sms(local(1, 9), 'smsmo', 'C', 'A'),
    ]);
    expect(d.totals).toEqual({ totalSMS: 5, sentSMS: 2, receivedSMS: 1, uniqueInitiators: 3, uniqueRecipients: 4, uniqueNumbers: 3 });
    expect(d.topSenders).toEqual([{ number: 'A', count: 2 }]);
    expect(d.topRecipients).toEqual([{ number: 'A', count: 1 }]);
  });

  it.each([[40, 15], [5, 30], [20, 20]])('timeline bars for %i days are %i wide', (days, width) => expect(timelineBarSize(days)).toBe(width));
});
