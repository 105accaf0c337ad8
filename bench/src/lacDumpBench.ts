// The tower dump of the LAC import benchmark: one busy area's LAC/cell dump
// as an operator hands it over (a header row, real date cells), written by
// SheetJS (deterministic, so every run reads the same file):
//   generate <rows> <file> [numbers] [cells] [hours]
import { writeFileSync } from 'node:fs';
import zlib from 'node:zlib';
import { CFB, utils, write } from '@e965/xlsx';
import { mulberry32 } from './benchKit';

const HEADERS = ['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'IMEI', 'Address'];
const USAGE = ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'GPRS'];
// Cells of the built-in demo towers, so the dump is placed on towers as a real one is.
const CELLS: Array<[string, string]> = [['1201', '10001'], ['1201', '10002'], ['1201', '10003'], ['1201', '10004'], ['1201', '10005'], ['1201', '10006']];

const pad = (n: number, w = 2) => String(n).padStart(w, '0');

function generate(rows: number, file: string, numbers = 150_000, cells = 4, hours = 2) {
  const rand = mulberry32(rows);
  const subscribers = Array.from({ length: numbers }, (_, i) => ({
    msisdn: `8801${3 + (i % 7)}${pad((i * 7919 + 1_000_003) % 100_000_000, 8)}`,
    imei: `35${pad(100_000_000_000 + ((i * 104_729) % 899_999_999_999), 13)}`,
  }));
  const start = Date.UTC(2026, 2, 7, 20, 0, 0);
  const span = hours * 3_600_000;
  const data: unknown[][] = [HEADERS];
  for (let i = 0; i < rows; i++) {
    // Every number appears at least once; the rest at random.
    const who = subscribers[i < numbers ? i : Math.floor(rand() * numbers)];
    const other = subscribers[Math.floor(rand() * numbers)].msisdn;
    const usage = USAGE[Math.floor(rand() * USAGE.length)];
    const [lac, ci] = CELLS[Math.floor(rand() * cells) % CELLS.length];
    // Date cells hold the wall clock; whole seconds as operators write them.
    const when = new Date(start + Math.floor(rand() * span / 1000) * 1000);
    data.push([when, who.msisdn, usage === 'GPRS' ? '' : other, usage, usage.startsWith('SMS') || usage === 'GPRS' ? 0 : Math.floor(rand() * 600), lac, ci, who.imei, '']);
  }
  // Native deflate for writing only, as a spreadsheet program would save it.
  (CFB as unknown as { utils: { use_zlib(z: unknown): void } }).utils.use_zlib(zlib);
  const book = utils.book_new();
  utils.book_append_sheet(book, utils.aoa_to_sheet(data, { dense: true, cellDates: true, dateNF: 'yyyy-mm-dd hh:mm:ss' }), 'LAC');
  const bytes = write(book, { type: 'buffer', bookType: 'xlsx', compression: true, bookSST: true, cellDates: false }) as Buffer;
  writeFileSync(file, bytes);
  return { rows, bytes: bytes.length };
}

const [mode, a, b, ...rest] = process.argv.slice(2);
if (mode !== 'generate') throw new Error(`unknown mode ${mode}`);
console.log(JSON.stringify(generate(Number(a), b, ...rest.map(Number))));
