import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import type { FrameSources, SourceData } from './frameData';
import { buildTextReport, callDurationStats, usageTypeCounts, type ReportInput } from './frameReports';
import { RowObjects } from '../base/rowList';
import { placedCase } from '../cdr/testing/placedCase';

const saved = vi.hoisted(() => [] as Array<{ name: string; blob: Blob }>);
vi.mock('../base/exportUtils', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../base/exportUtils')>()),
  downloadBlob: (blob: Blob, name: string) => saved.push({ name, blob }),
}));

const none: SourceData = { records: [], files: [] };
const sources = (over: Partial<FrameSources>): FrameSources => ({
  cdr: none, sms: none, ipdr: none, lac: none, nagad: none, bkash: none, roket: none, voip: none, ...over,
});
const cdrRow = (a: string, b: string, d: unknown, t: string) => ({ id: a + b, APARTY: a, BPARTY: b, CALL_DURATION: d, USAGE_TYPE: t });
const CDR = [cdrRow('8801711', '8801812', '12.9', 'MOC'), cdrRow('8801711', '8801913', 'abc', 'MTC'), cdrRow('8801812', '8801711', 700, 'MOC'), cdrRow('8801711', '', 45, '')];
const cdrSource: SourceData = { records: CDR, files: [{ name: 'calls.xlsx', sourceName: '', records: CDR }] };

const report = (template: ReportInput['template'], s: FrameSources, extra: Partial<ReportInput> = {}) =>
  buildTextReport({ template, sources: s, datasetSize: s.cdr.records.length, view: 'data', now: 'NOW', ...extra }).split('\n');

describe('report figures', () => {
  it('durations are whole seconds; unreadable and zero ones are left out', () => {
    const st = callDurationStats(CDR);
    expect(st.durations).toEqual([12, 700, 45]);
    expect([st.count, st.min, st.max, st.median]).toEqual([3, 12, 700, 45]);
    expect(st.mean).toBeCloseTo(252.333, 3);
    expect(st.stdDev).toBeCloseTo(Math.sqrt(((12 - 252.333) ** 2 + (700 - 252.333) ** 2 + (45 - 252.333) ** 2) / 3), 3);
    expect(callDurationStats([cdrRow('1', '2', '10', 'MOC'), cdrRow('1', '2', '20', 'MOC')]).median).toBe(15);
    expect(callDurationStats([])).toMatchObject({ count: 0, mean: 0, median: 0, stdDev: 0 });
    expect(usageTypeCounts(CDR)).toEqual([['MOC', 2], ['MTC', 1], ['Unknown', 1]]);
  });

  it('summary lists each loaded source, with the CDR file names', () => {
    const lines = report('summary', sources({ cdr: cdrSource, sms: { records: [{}], files: [] } }));
    expect(lines[0]).toBe('═'.repeat(59));
    expect(lines.slice(1, 6)).toEqual(['  Kestrium - Analysis Report', '═'.repeat(59), '', 'Generated: NOW', 'Current View: data']);
    const at = lines.indexOf('CDR Data:');
    expect(lines.slice(at, at + 9)).toEqual(['CDR Data:', '  - Total Records: 4', '  - Total Files: 1', '  - Files: calls.xlsx', '', 'SMS Data:', '  - Total Records: 1', '  - Total Files: 0', '']);
    expect(lines.includes('IPDR Data:')).toBe(false);
    expect(lines.slice(-3)).toEqual(['═'.repeat(59), 'End of Report', '═'.repeat(59)]);
  });

  it('statistical and executive reports print the duration figures and buckets', () => {
    const stat = report('statistical', sources({ cdr: cdrSource }));
    expect(stat).toContain('Sample Size: 3 calls');
    expect(stat).toContain('Median: 45.00 seconds');
    expect(stat).toContain('  • 0-30 seconds: 1 (33.3%)');
    expect(stat).toContain('  • 600+ seconds: 1 (33.3%)');
    expect(stat).toContain('  • 30-60 seconds: 1 (33.3%)');
    expect(stat.some((l) => l.startsWith('  • 60-120'))).toBe(false);
    expect(stat).toContain('  • MOC: 2 (50.0%)');
    const exec = report('executive', sources({ cdr: cdrSource }));
    expect(exec).toContain('  • Unique Phone Numbers: 3');
    // One number in two spellings is one number.
    const spelled = [cdrRow('8801711223344', '01713667788', 10, 'MOC'), cdrRow('01711223344', '+8801713667788', 10, 'MOC')];
    expect(report('executive', sources({ cdr: { records: spelled, files: [] } }))).toContain('  • Unique Phone Numbers: 2');
    expect(exec).toContain('  • Average Call Duration: 189 seconds');
    expect(exec).toContain('  • Total Call Time: 13 minutes');
  });

  it('the forensic report never claims a verification it did not compute', () => {
    const plain = report('forensic', sources({ cdr: cdrSource })).join('\n');
    expect(plain).not.toMatch(/Verified|verified for integrity|SHA-256/);
    const hashed = report('forensic', sources({ cdr: cdrSource }), { integrity: { fileName: 'cdr_report_detailed_x.csv', sha256: 'ab'.repeat(32) } });
    expect(hashed).toContain('Hash Algorithm: SHA-256');
    expect(hashed).toContain(`SHA-256: ${'ab'.repeat(32)}`);
    expect(hashed).toContain('  1. calls.xlsx');
  });

  // Loads the report dialog's module and runs sha256sum: room for a busy machine.
  it('the forensic SHA-256 is that of the detailed CSV bytes, as sha256sum computes it', { timeout: 60_000 }, async () => {
    const { generateReport } = await import('./ReportGeneratorDialog');
    const s = sources({ cdr: { ...cdrSource, records: [...CDR, cdrRow('৮৮০১৭', 'ঢাকা', 5, 'SMSMO')] } });
    const now = new Date('2024-05-01T10:00:00Z');
    saved.length = 0;
    expect(await generateReport('detailed', 'data', s, now)).toBe(true);
    expect(await generateReport('forensic', 'data', s, now)).toBe(true);
    const [csv, txt] = saved;
    expect(csv.name).toBe('cdr_report_detailed_2024-05-01.csv');
    expect(txt.name).toBe('cdr_report_2024-05-01.txt');
    const text = await txt.blob.text();
    const hash = /^SHA-256: ([0-9a-f]{64})$/m.exec(text)?.[1];
    expect(text).toContain('Hashed File: cdr_report_detailed_2024-05-01.csv');
    const dir = mkdtempSync(join(tmpdir(), 'kestrium-report-'));
    try {
      const file = join(dir, csv.name);
      writeFileSync(file, Buffer.from(await csv.blob.arrayBuffer()));
      expect(hash).toBe(execFileSync('sha256sum', [file]).toString().split(' ')[0]);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('reports over the store\'s placed list', () => {
  it.each([2, 17])('seed %i: every template as over the copies, no placed record made', (seed) => {
    const c = placedCase(seed, 800);
    const files = c.files.map((f) => ({ name: f.name, sourceName: f.sourceName, records: f.records }));
    for (const template of ['summary', 'executive', 'forensic', 'investigation', 'statistical'] as const) {
      const before = RowObjects.made;
      const got = report(template, sources({ cdr: { records: c.list, files } }));
      expect(RowObjects.made - before, template).toBe(0);
      expect(got, template).toEqual(report(template, sources({ cdr: { records: c.copies, files } })));
    }
  });
});
