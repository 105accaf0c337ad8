// The cases the view-text walk loads, each as the files an investigator drops
// panel by panel: the sample case under samples/, the case with known answers
// written into operator workbooks, and a generated case (a seeded tower dump
// with a second dump of awkward cells over two sheets, a seeded CDR workbook
// and seeded IPDR and SMS sheets, written by the generators of the
// benchmarks and of the LAC panel's tests). Every case is the same files on
// every run and in every tree.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { dumpWorkbook } from '../location/testing/lacDumpWorkbooks';
import { buildKnownCase, knownCaseWorkbook, P1 } from '../shell/testing/knownCase';
import { ensureSamples, fileOf, SAMPLE_CASE, sampleFile, type DropFile } from './dropFiles';

export interface ViewTextCase {
  name: string;
  /** What the case is, written at the head of its file. */
  about: string;
  /** A tower list dropped before the records, replacing the built-in towers. */
  towers?: DropFile;
  /** Files per upload panel, dropped in this order. */
  drops: Array<[panel: string, files: DropFile[]]>;
  /** A subscriber of the case, the number typed where a view asks for one (international form). */
  subject: string;
  /** A word of the case's SMS texts, searched for in the SMS content. */
  keyword: string;
}

export const CASE_NAMES = ['sample', 'known', 'generated'] as const;
export type CaseName = (typeof CASE_NAMES)[number];

function sampleCase(): ViewTextCase {
  ensureSamples();
  return {
    name: 'sample',
    about: 'the sample case of samples/ (scripts/gen-demo-data), every file on its panel',
    drops: SAMPLE_CASE.map(([panel, files]) => [panel, files.map((f) => sampleFile(f))]),
    subject: '8801711223344',
    keyword: 'Taka',
  };
}

function knownCase(): ViewTextCase {
  const c = buildKnownCase(1);
  const csv = ['LAC,CI,Latitude,Longitude,Address', ...c.towers.map((t) => `${t.lac},${t.ci},${t.latitude},${t.longitude},"${t.address}"`)].join('\n');
  const drops: ViewTextCase['drops'] = [];
  for (const f of c.files) {
    const file = f.text !== undefined ? fileOf(f.name, Buffer.from(f.text, 'utf8')) : fileOf(f.name, knownCaseWorkbook(f));
    const last = drops[drops.length - 1];
    if (last && last[0] === f.source) last[1].push(file);
    else drops.push([f.source, [file]]);
  }
  return {
    name: 'known',
    about: 'the case with known answers at x1 (ui/shell/testing/knownCase.ts) and its tower list',
    towers: fileOf('known_towers.csv', Buffer.from(csv, 'utf8')),
    drops,
    subject: P1.msisdn,
    keyword: 'Recharge',
  };
}

/** Rows and shape of the generated case's files. */
const TOWER_DUMP = { rows: 30_000, numbers: 6_000, cells: 4, hours: 2 };
const CDR_ROWS = 20_000;
const IPDR_ROWS = 8_000;
const SMS_ROWS = 8_000;
/** The awkward dump: an even seed splits day and time into two columns; two sheets under one header. */
const AWKWARD_DUMP = { seed: 4, rows: 3_000, sheets: 2 };

/** `bundle` is the folder holding the benchmark generators built beside this walk. */
function generatedCase(bundle: string): ViewTextCase {
  const work = mkdtempSync(join(tmpdir(), 'kestrium-view-texts-'));
  try {
    const dump = join(work, 'dump.xlsx');
    const cdr = join(work, 'cdr.xlsx');
    const ipdr = join(work, 'ipdr.xlsx');
    const sms = join(work, 'sms.xlsx');
    const run = (script: string, ...args: Array<string | number>) =>
      execFileSync(process.execPath, [join(bundle, script), ...args.map(String)], { stdio: 'ignore' });
    run('sheetImportBench.mjs', 'generate-ipdr', IPDR_ROWS, ipdr);
    run('sheetImportBench.mjs', 'generate-sms', SMS_ROWS, sms);
    run('lacDumpBench.mjs', 'generate', TOWER_DUMP.rows, dump, TOWER_DUMP.numbers, TOWER_DUMP.cells, TOWER_DUMP.hours);
    run('cdrImportBench.mjs', 'generate', CDR_ROWS, cdr);
    return {
      name: 'generated',
      about: `a seeded tower dump (${TOWER_DUMP.rows} rows, ${TOWER_DUMP.numbers} numbers, ${TOWER_DUMP.cells} cells, ${TOWER_DUMP.hours} hours; bench/src/lacDumpBench.ts)`
        + `, an awkward dump (seed ${AWKWARD_DUMP.seed}, ${AWKWARD_DUMP.rows} rows over ${AWKWARD_DUMP.sheets} sheets; ui/location/testing/lacDumpWorkbooks.ts)`
        + `, a seeded CDR workbook (${CDR_ROWS} rows; bench/src/cdrImportBench.ts)`
        + ` and seeded IPDR and SMS sheets (${IPDR_ROWS} and ${SMS_ROWS} rows; bench/src/sheetImportBench.ts)`,
      drops: [
        ['cdr', [fileOf('CDR_8801712345678.xlsx', readFileSync(cdr))]],
        ['lac', [fileOf('LAC_1201_tower_dump.xlsx', readFileSync(dump))]],
        ['lac', [fileOf('LAC_awkward_cells.xlsx', new Uint8Array(dumpWorkbook(AWKWARD_DUMP.seed, AWKWARD_DUMP.rows, AWKWARD_DUMP.sheets).bytes))]],
        ['ipdr', [fileOf('IPDR_8801711223344.xlsx', readFileSync(ipdr))]],
        ['sms', [fileOf('SMS_8801711223344.xlsx', readFileSync(sms))]],
      ],
      // The CDR workbook's subscriber; the IPDR and SMS sheets' one is 8801711223344.
      subject: '8801712345678',
      keyword: 'code',
    };
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

export function buildCase(name: CaseName, bundle: string): ViewTextCase {
  switch (name) {
    case 'sample': return sampleCase();
    case 'known': return knownCase();
    case 'generated': return generatedCase(bundle);
  }
}
