import { describe, expect, it } from 'vitest';
import { detectRecharge, rechargeList } from './detectRecharge';
import type { SmsRecord } from './smsRecord';

const sms = (Content: string, Initiator?: string): SmsRecord => ({ id: 'r', sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: 2, Content, Initiator });

describe('detectRecharge', () => {
  it.each([
    // [content, sender, likely, amount, id]
    // Recharge wording with an amount is enough, whoever sent it.
    ['Your recharge of Tk 50 is successful', 'GP', true, 50, undefined],
    // The fallback id is never a word of the message.
    ['Your recharge of Tk 50 is successful', 'Flexiload', true, 50, undefined],
    ['Amount 1,250.50 Tk recharged. TrxID: 9AB7C6D5E4', '16216', true, 1250.5, '9AB7C6D5E4'],
    ['Recharge of 50tk to 01711223344 done', 'bKash', true, 50, undefined],
    ['100 BDT recharge done for 01711223344', 'Robi', true, 100, undefined],
    ['Recharge successful. Amount ১,২৫০.৫০ Tk, Transaction ID: bx-77_a', 'x', true, 1250.5, 'BX-77_A'],
    ['Recharge successful. Amount 0 Tk', 'Teletalk', true, 0, undefined],
    ['Mobile recharge Tk. 1,250.50 to 01819556677 successful. TxnID 71AB3K9Q', 'Nagad', true, 1250.5, '71AB3K9Q'],
    ['Top-up BDT 20 successful, Txn ID: 8X2K1', '01711223344', true, 20, '8X2K1'],
    ['Flexiload 30 taka received, trx id is 7Q9Z8', 'x', true, 30, '7Q9Z8'],
    ['Recharge successful, thank you', 'Robi', true, undefined, undefined],
    // No amount, no id, no service sender: a request, not a confirmation.
    ['Recharge successful, thank you', '01711223344', false, undefined, undefined],
    ['please recharge my phone', '01711223344', false, undefined, undefined],
    // A transfer confirmation from a service is not a recharge, however it is worded.
    ['Send Money Tk 25,000.00 to 01819556677 successful. TxnID 71AB3K9Q', 'Nagad', false, 25000, '71AB3K9Q'],
    ['You received 50tk', 'bKash', false, 50, undefined],
    ['Amount , Tk pending', 'x', false, undefined, undefined],
    ['recharge: transaction id is SUCCESSFUL', 'Robi', true, undefined, undefined],
    ['See you at 10', undefined, false, undefined, undefined],
  ])('%j from %j', (content, sender, likely, amount, id) => {
    const r = detectRecharge(sms(content, sender));
    expect([r.isLikelyRecharge, r.rechargeAmount, r.transactionId]).toEqual([likely, amount, id]);
  });

  it('takes a fallback id only from service senders: a word with a digit, never a plain number of 12 digits or fewer', () => {
    expect(detectRecharge(sms('Recharge 50 tk from 01711223344 ref 8801711223344', 'NAGAD')).transactionId).toBe('8801711223344');
    expect(detectRecharge(sms('Recharge 50 tk successful 0171122334 ref A1B2C3D4E5', 'bKash')).transactionId).toBe('A1B2C3D4E5');
    expect(detectRecharge(sms('Recharge 50 tk successful 0171122334', 'bKash')).transactionId).toBeUndefined();
    expect(detectRecharge(sms('Recharge Amount 50 Tk sent ref A1B2C3D4E5', '01711223344')).transactionId).toBeUndefined();
  });

  it('lists the recharges of a list and leaves the transfers out', () => {
    const list = rechargeList([
      sms('Send Money Tk 25,000.00 to 01819556677 successful. TxnID 71AB3K9Q', 'Nagad'),
      sms('Recharge of Tk 50 to 01711223344 successful. TxnID 9AB7C6D5', 'Nagad'),
    ]);
    expect(list.map((r) => [r.rechargeAmount, r.transactionId])).toEqual([[50, '9AB7C6D5']]);
  });

  it('keeps the record and adds only the detected fields', () => {
    const r = detectRecharge({ ...sms('Recharge amount 20 Tk'), Timestamp: '2026-03-03T03:12:00.000Z', Recipient: '017' });
    expect(r).toMatchObject({ id: 'r', Timestamp: '2026-03-03T03:12:00.000Z', Recipient: '017', rechargeAmount: 20, isLikelyRecharge: true });
    expect('transactionId' in r).toBe(false);
  });
});
