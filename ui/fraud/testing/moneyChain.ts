// The sample case's money chain as statement rows: Rahim sends Tk 25,000 on
// Nagad to Karim (14:02), Karim cashes Tk 24,500 in on bKash (14:31) and sends
// Tk 24,000 to Jamal (14:48), Jamal sends Tk 23,500 on (15:20). Karim's and
// Jamal's bKash statements both show the Karim -> Jamal transfer.
import type { BkashRecord, NagadRecord } from '../../mobile_money';

export const RAHIM = '01711223344';
export const KARIM = '01819556677';
export const JAMAL = '01713667788';
export const FOURTH = '01911000777';
export const AGENT = '01819000999';

const at = (hm: string) => `2026-03-05T${hm}:00+06:00`;
let n = 0;

function bkash(file: string, trxId: string, hm: string, trxType: string, sender: string, receiver: string, amount: number, holder: string): BkashRecord {
  n++;
  return {
    id: `mc-b${n}`, sourceFileId: file, fileName: `${file}.xlsx`, rowIndex: n + 1, trxId, transactionDate: at(hm), trxType, sender, receiver,
    transactedAmount: amount, transactionDirection: sender === holder ? 'DEBIT' : 'CREDIT',
  };
}

export function moneyChainRecords(): { nagad: NagadRecord[]; bkash: BkashRecord[] } {
  const nagad: NagadRecord[] = [{
    id: 'mc-n1', sourceFileId: 'nagad-rahim', fileName: 'nagad.xlsx', rowIndex: 2, TXN_ID: '71AB3K9Q', TXN_DATE_TIME: at('14:02'), TXN_TYPE: 'Send Money',
    STATEMENT_FOR_ACC: RAHIM, TXN_WITH_ACC: KARIM, TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 25_000,
  }];
  const bkashRows = [
    bkash('bkash-karim', 'BK1', '14:31', 'Cash In', AGENT, KARIM, 24_500, KARIM),
    bkash('bkash-karim', 'BK2', '14:48', 'Send Money', KARIM, JAMAL, 24_000, KARIM),
    bkash('bkash-jamal', 'BK2', '14:48', 'Receive Money', KARIM, JAMAL, 24_000, JAMAL),
    bkash('bkash-jamal', 'BK3', '15:20', 'Send Money', JAMAL, FOURTH, 23_500, JAMAL),
  ];
  return { nagad, bkash: bkashRows };
}
