// Loads the known-answer case as the upload panels do: each file as the
// operator's workbook (or chat text) through its source's importer.
import { importCdrFile, type CdrFile } from '../../cdr';
import { parseVoIPExcelFile, parseWhatsAppChat, type VoipRecord, type WhatsAppMessage } from '../../chat_voip';
import { parseIpdrFile, type IpdrRecord } from '../../ipdr';
import { parseLACExcelFile, type LacRecord } from '../../location';
import { parseBkashExcelFile, parseNagadExcelFile, type BkashRecord, type NagadRecord } from '../../mobile_money';
import { parseExcelFileWithProgress } from '../../records/readSpreadsheet';
import { parseSMSExcelFile, type SmsRecord } from '../../sms';
import { knownCaseWorkbook, type KnownCase } from './knownCase';

export interface LoadedKnownCase {
  cdrFiles: CdrFile[];
  lac: LacRecord[];
  sms: SmsRecord[];
  ipdr: IpdrRecord[];
  voip: VoipRecord[];
  whatsapp: WhatsAppMessage[];
  nagad: NagadRecord[];
  bkash: BkashRecord[];
  /** Files each importer took (the dashboard's Total Files). */
  loadedFiles: number;
}

export async function loadKnownCase(c: KnownCase): Promise<LoadedKnownCase> {
  const out: LoadedKnownCase = { cdrFiles: [], lac: [], sms: [], ipdr: [], voip: [], whatsapp: [], nagad: [], bkash: [], loadedFiles: 0 };
  for (const f of c.files) {
    const file = f.text !== undefined ? new File([f.text], f.name, { type: 'text/plain' }) : new File([knownCaseWorkbook(f)], f.name);
    switch (f.source) {
      case 'cdr': {
        const sheet = await parseExcelFileWithProgress(file);
        out.cdrFiles.push(await importCdrFile({ name: f.name }, sheet, `Case File ${out.cdrFiles.length + 1}`));
        break;
      }
      case 'lac': out.lac.push(...(await parseLACExcelFile(file)).records); break;
      case 'sms': out.sms.push(...(await parseSMSExcelFile(file)).records); break;
      case 'ipdr': out.ipdr.push(...(await parseIpdrFile(file)).records); break;
      case 'voip': out.voip.push(...(await parseVoIPExcelFile(file)).records); break;
      case 'nagad': out.nagad.push(...(await parseNagadExcelFile(file)).records); break;
      case 'bkash': out.bkash.push(...(await parseBkashExcelFile(file)).records); break;
      case 'whatsapp': out.whatsapp.push(...parseWhatsAppChat(await file.text())); break;
    }
    out.loadedFiles++;
  }
  return out;
}
