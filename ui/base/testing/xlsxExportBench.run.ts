// XLSX export figures: a 100,000-row CDR-like table through buildExcel
// (size of the file, time to build it), printed by bench/xlsx-export.
import { it } from 'vitest';
import { buildExcel } from '../exportUtils';

const ROWS = Number(process.env.XLSX_BENCH_ROWS ?? 100_000);

it('builds the workbook', async () => {
  const headers = ['START_DTTIME', 'APARTY', 'BPARTY', 'CALL_DURATION', 'USAGE_TYPE', 'LAC', 'CI', 'IMEI', 'ADDRESS', 'NOTE'];
  const rows: string[][] = [];
  for (let i = 0; i < ROWS; i++) {
    rows.push([
      `${String(1 + (i % 28)).padStart(2, '0')}/11/2026 ${String(i % 24).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}:05`,
      '8801711' + String(100000 + (i % 900000)),
      '01819' + String(100000 + ((i * 7) % 900000)),
      String((i * 13) % 3600),
      i % 3 === 0 ? 'MOC' : i % 3 === 1 ? 'MTC' : 'SMSMO',
      String(1000 + (i % 50)),
      String(20000 + (i % 400)),
      '35693803' + String(1000000 + (i % 8000000)),
      `Tower ${i % 400}, Dhaka`,
      i % 1000 === 0 ? '=HYPERLINK("x")' : 'N/A',
    ]);
  }
  await buildExcel(rows.slice(0, 100), headers); // loads the library first
  const started = performance.now();
  const bytes = await buildExcel(rows, headers);
  const ms = performance.now() - started;
  console.log(
    `xlsx export: ${ROWS.toLocaleString('en-US')} rows x ${headers.length} columns -> ` +
      `${(bytes.byteLength / 1024 / 1024).toFixed(1)} MB in ${(ms / 1000).toFixed(1)} s`,
  );
});
