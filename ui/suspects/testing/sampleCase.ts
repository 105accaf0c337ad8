// The sample case of samples/ (written by scripts/gen-demo-data), loaded as
// the upload panels load it: each workbook through its source's importer.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { importCdrFile, type CdrFile, type CdrRecord } from '../../cdr';
import { parseLACExcelFile, type LacRecord } from '../../location';
import { parseBkashExcelFile, parseNagadExcelFile, type BkashRecord, type NagadRecord } from '../../mobile_money';
import { parseExcelFileWithProgress } from '../../records/readSpreadsheet';
import { parseSMSExcelFile, type SmsRecord } from '../../sms';

export interface SampleCase {
  cdrFiles: CdrFile[];
  cdr: CdrRecord[];
  lac: LacRecord[];
  sms: SmsRecord[];
  nagad: NagadRecord[];
  bkash: BkashRecord[];
}

const top = resolve(__dirname, '..', '..', '..');
const samples = join(top, 'samples');

function fileOf(dir: string, name: string): File {
  const bytes = readFileSync(join(samples, dir, name));
  return new File([new Uint8Array(bytes)], name);
}

const list = (dir: string) => readdirSync(join(samples, dir)).filter((f) => f.endsWith('.xlsx')).sort();

export async function loadSampleCase(): Promise<SampleCase> {
  // Without the built WebAssembly reader the general one reads the files, and says so each time.
  const warn = console.warn;
  console.warn = () => {};
  try {
    return await load();
  } finally {
    console.warn = warn;
  }
}

async function load(): Promise<SampleCase> {
  if (!existsSync(join(samples, 'README.md'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  const out: SampleCase = { cdrFiles: [], cdr: [], lac: [], sms: [], nagad: [], bkash: [] };
  // The CDR files in the order of the walk-through: Rahim's first ("Case File 1").
  const cdrNames = ['GP_CDR_01711223344.xlsx', 'Robi_CDR_01819556677.xlsx', 'GP_CDR_01713667788_noheader.xlsx'];
  for (const name of cdrNames) {
    const sheet = await parseExcelFileWithProgress(fileOf('cdr', name));
    const f = await importCdrFile({ name }, sheet, `Case File ${out.cdrFiles.length + 1}`);
    out.cdrFiles.push(f);
    out.cdr.push(...f.records);
  }
  for (const name of list('lac')) out.lac.push(...(await parseLACExcelFile(fileOf('lac', name))).records);
  for (const name of list('sms')) out.sms.push(...(await parseSMSExcelFile(fileOf('sms', name))).records);
  for (const name of list('mobile_money')) {
    if (name.startsWith('Nagad')) out.nagad.push(...(await parseNagadExcelFile(fileOf('mobile_money', name))).records);
    else if (name.startsWith('bKash')) out.bkash.push(...(await parseBkashExcelFile(fileOf('mobile_money', name))).records);
  }
  return out;
}
