import { describe, expect, it } from 'vitest';
import { detectRecharge } from './detectRecharge';
import type { SmsRecord } from './smsRecord';

const sms = (Content: string, Initiator?: string): SmsRecord => ({ id: 'r', sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: 2, Content, Initiator });

describe('detectRecharge', () => {
  it.each([
    // [content, sender, likely, amount, id]
    ['Your recharge of Tk 50 is successful', 'GP', false, 50, undefined],
    // The fallback id is the first long word, whatever it is.
    ['Your recharge of Tk 50 is successful', 'Flexiload', true, 50, 'RECHARGE'],
    ['Amount 1,250.50 Tk recharged. TrxID: 9AB7C6D5E4', '16216', true, 1250.5, '9AB7C6D5E4'],
    ['You received 50tk', 'bKash', true, 50, 'RECEIVED'],
    ['100 BDT recharge done for 01711223344', 'Robi', true, 100, 'RECHARGE'],
    ['Recharge successful. Amount ১,২৫০.৫০ Tk, Transaction ID: bx-77_a', 'x', true, 1250.5, 'BX-77_A'],
    ['Recharge successful. Amount 0 Tk', 'Teletalk', true, 0, 'RECHARGE'],
    ['Recharge successful, thank you', '01711223344', true, undefined, undefined],
    ['Amount , Tk pending', 'x', true, undefined, undefined],
    ['transaction id is AB12', 'x', true, undefined, 'S'],
    ['See you at 10', undefined, false, undefined, undefined],
  ])('%j from %j', (content, sender, likely, amount, id) => {
    const r = detectRecharge(sms(content, sender));
    expect([r.isLikelyRecharge, r.rechargeAmount, r.transactionId]).toEqual([likely, amount, id]);
  });

  it('takes a fallback id only from service senders, never a plain number of 12 digits or fewer', () => {
    expect(detectRecharge(sms('Nagad: received 50 tk from 01711223344 ref 8801711223344', 'NAGAD')).transactionId).toBe('RECEIVED');
    expect(detectRecharge(sms('bkash 50 tk 0171122334 8801711223344', 'bKash')).transactionId).toBe('8801711223344');
    expect(detectRecharge(sms('bkash 50 tk 0171122334', 'bKash')).transactionId).toBeUndefined();
    expect(detectRecharge(sms('Amount 50 Tk sent to somebody', '01711223344')).transactionId).toBeUndefined();
  });

  it('keeps the record and adds only the detected fields', () => {
    const r = detectRecharge({ ...sms('Amount 20 Tk'), Timestamp: '2026-03-03T03:12:00.000Z', Recipient: '017' });
    expect(r).toMatchObject({ id: 'r', Timestamp: '2026-03-03T03:12:00.000Z', Recipient: '017', rechargeAmount: 20, isLikelyRecharge: true });
    expect('transactionId' in r).toBe(false);
  });
});
