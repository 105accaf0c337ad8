import { jsPDF } from 'jspdf';
import { describe, expect, it } from 'vitest';
import { buildSummaryPdf } from './summaryPdf';
import type { CdrSummary } from './cdrSummary';

const PT_TO_MM = 25.4 / 72;

/** The texts of an uncompressed jsPDF page with their left edge in mm. */
async function placedTexts(blob: Blob): Promise<Array<{ text: string; x: number }>> {
  const raw = await blob.text();
  return [...raw.matchAll(/([\d.]+) [\d.]+ Td\n\((.*)\) Tj/g)].map((m) => ({ text: m[2].replace(/\\([()\\])/g, '$1'), x: Number(m[1]) * PT_TO_MM }));
}

describe('dashboard PDF', () => {
  it('keeps every figure inside the page, the long peak hours on further lines', async () => {
    const peakHours = '08:00 - 09:59, 12:00, 14:00 - 15:59, 17:00, 19:00, 21:00 - 22:59';
    const s: CdrSummary = {
      totalRecords: 2208, uniqueNumbers: 16, earliest: null, latest: null,
      durations: { avg: 107, total: 175_980, count: 1648 } as CdrSummary['durations'],
      usageTypes: [], hourly: [], networkTypes: [], peakHours,
      topInitiators: [{ name: '8801711223344', count: 330 }],
    };
    const placed = await placedTexts(await buildSummaryPdf('Summary for: All Uploaded Files (3)', s, new Date(2026, 2, 1)));
    const measure = new jsPDF({ unit: 'mm', format: 'a4' });
    measure.setFontSize(10);
    const pageWidth = measure.internal.pageSize.getWidth();
    const values = placed.filter((p) => peakHours.includes(p.text.trim()) && p.text.trim().length > 0);
    expect(values.map((p) => p.text.trim()).join(' ')).toBe(peakHours);
    for (const p of placed) expect(p.x + measure.getTextWidth(p.text), p.text).toBeLessThanOrEqual(pageWidth - 10);
  });
});
