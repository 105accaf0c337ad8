// The records of the entity profiler's benchmark: PROFILER_CDRS (default
// 1,000,000) CDRs plus PROFILER_OTHERS (200,000) SMS, statement, LAC, IPDR
// and VoIP records, the target taking part in about 1 record in 200.
import type { CdrRecord } from '../../cdr';
import type { SmsRecord } from '../../sms';
import type { BkashRecord, NagadRecord } from '../../mobile_money';
import type { LacRecord } from '../../location';
import type { IpdrRecord } from '../../ipdr';
import type { VoipRecord } from '../../chat_voip';
import type { EntitySources } from '../entityProfile';

const CDRS = Number(process.env.PROFILER_CDRS ?? 1_000_000);
const OTHERS = Number(process.env.PROFILER_OTHERS ?? 200_000);
export const PROFILER_SIZES = { CDRS, OTHERS };
// 20,000 subscribers; the target takes part in about 1 record in 200.
const SUBSCRIBERS = 20_000;
export const PROFILER_TARGET = '8801711223344';
export const profilerNumber = (i: number): string => (i % 200 === 0 ? PROFILER_TARGET : `88017${String(10_000_000 + (i * 7919) % SUBSCRIBERS).padStart(8, '0')}`);
const when = (i: number) => {
  const d = new Date(Date.UTC(2026, 2, 1) + (i % 1_209_600) * 1000);
  return d.toISOString().slice(0, 19).replace('T', ' ');
};
const row = (i: number) => ({ id: `r${i}`, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: i + 2 });

export function profilerSources(): EntitySources {
  const cdr: CdrRecord[] = Array.from({ length: CDRS }, (_, i) => ({
    ...row(i), START_DTTIME: when(i), PROVIDER_NAME: 'GP', APARTY: profilerNumber(i), BPARTY: profilerNumber(i * 31 + 7), CALL_DURATION: String(i % 300),
    USAGE_TYPE: i % 5 === 0 ? 'SMSMO' : i % 2 ? 'MOC' : 'MTC', NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: String(1200 + (i % 40)),
    CISTARTA: String(14000 + (i % 900)), IMEI: `35678910${String(i % 5000).padStart(7, '0')}`, IMSI: '', ADDRESS: 'Dhaka',
  }));
  const part = Math.floor(OTHERS / 6);
  const sms: SmsRecord[] = Array.from({ length: part }, (_, i) => ({ ...row(i), Initiator: profilerNumber(i * 3), Recipient: profilerNumber(i * 5 + 1), Timestamp: when(i), Content: 'message text' }));
  const nagad: NagadRecord[] = Array.from({ length: part }, (_, i) => ({
    ...row(i), TXN_ID: `T${i}`, STATEMENT_FOR_ACC: profilerNumber(i * 11).slice(2), TXN_WITH_ACC: profilerNumber(i * 13 + 3).slice(2), TXN_TYPE_DR_CR: i % 2 ? 'DEBIT' : 'CREDIT', TXN_AMT: 100 + (i % 900), TXN_DATE_TIME: when(i),
  }));
  const bkash: BkashRecord[] = Array.from({ length: part }, (_, i) => ({ ...row(i), sender: profilerNumber(i * 17).slice(2), receiver: profilerNumber(i * 19 + 5).slice(2), transactedAmount: 50 + (i % 500), transactionDate: when(i) }));
  const lac: LacRecord[] = Array.from({ length: part }, (_, i) => ({ ...row(i), MSISDN: profilerNumber(i * 23), IMEI: `35678910${String(i % 5000).padStart(7, '0')}`, LAC: '1200', CELL_ID: String(14000 + (i % 300)), DATE_TIME: when(i) }));
  const ipdr: IpdrRecord[] = Array.from({ length: part }, (_, i) => ({ ...row(i), msisdn: profilerNumber(i * 29), imeisv: `35678910${String(i % 5000).padStart(6, '0')}01`, startTime: when(i), uplinkTrafficByte: 1000, downlinkTrafficByte: 5000, applicationType: 'WhatsApp', serverIP: '157.240.7.54', publicIP: '103.1.1.1' }));
  const voip: VoipRecord[] = Array.from({ length: OTHERS - 5 * part }, (_, i) => ({ ...row(i), sourcePhoneNumber: profilerNumber(i * 37), destinationPhoneNumber: profilerNumber(i * 41 + 9), direction: 'Outgoing', callType: 'IMO', timestamp: when(i), durationMinutes: 2 }));
  return { cdr, sms, nagad, bkash, roket: [], lac, ipdr, voip };
}
