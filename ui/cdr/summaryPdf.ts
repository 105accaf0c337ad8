// The dashboard PDF: A4 portrait, title and key figures, then the top call
// initiators, a new page before any row below 270 mm.
import { canvasTextDrawer, ensureBengaliFont, hasBengali } from '../base/exportUtils';
import { formatDateTime } from '../base/dateUtils';
import type { CdrSummary } from './cdrSummary';

export async function buildSummaryPdf(title: string, s: CdrSummary, now = new Date()): Promise<Blob> {
  const { jsPDF } = await import('jspdf');
  await ensureBengaliFont([title, ...s.topInitiators.map((e) => e.name)]);
  const doc = new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4' });
  const width = doc.internal.pageSize.getWidth();
  const draw = canvasTextDrawer();
  const put = (t: string, x: number, y: number, size: number, bold: boolean) => {
    doc.setFont('helvetica', bold ? 'bold' : 'normal');
    doc.setFontSize(size);
    if (hasBengali(t)) draw(doc, t, x, y, size, bold);
    else doc.text(t, x, y);
  };
  let y = 20;
  const room = () => {
    if (y > 270) {
      doc.addPage();
      y = 20;
    }
  };
  const na = (d: Date | null) => (d ? formatDateTime(d) : 'N/A');
  put(title, 15, y, 18, true);
  y += 8;
  for (const line of [
    `Generated: ${now.toLocaleString()}`,
    `Total Records: ${s.totalRecords.toLocaleString('en-US')}`,
    `Unique Numbers: ${s.uniqueNumbers.toLocaleString('en-US')}`,
    `Timeframe: ${na(s.earliest)} to ${na(s.latest)}`,
  ]) {
    put(line, 15, y, 10, false);
    y += 5;
  }
  y += 10;
  put('Key Metrics', 15, y, 14, true);
  y += 8;
  const rows: Array<[string, string, boolean]> = [
    ['Metric', 'Value', true],
    ['Total Records', s.totalRecords.toLocaleString('en-US'), false],
    ['Unique Numbers', s.uniqueNumbers.toLocaleString('en-US'), false],
    ['Avg Call Duration', `${s.durations.avg}s`, false],
    ['Total Call Duration', `${Math.round(s.durations.total / 60)} min`, false],
    ['Peak Activity Hours', s.peakHours, false],
  ];
  // A value wider than its column (the peak hours of a busy case) goes on to
  // further lines rather than past the page's edge.
  const valueWidth = 65 - 15;
  for (const [a, b, bold] of rows) {
    room();
    put(a, 15, y, 10, bold);
    doc.setFont('helvetica', bold ? 'bold' : 'normal');
    doc.setFontSize(10);
    const lines: string[] = hasBengali(b) ? [b] : doc.splitTextToSize(b, valueWidth);
    lines.forEach((line, i) => put(line, width - 65, y + 5 * i, 10, bold));
    y += 6 + 5 * (lines.length - 1);
  }
  y += 5;
  if (s.topInitiators.length > 0 && y > 250) {
    doc.addPage();
    y = 20;
  }
  if (s.topInitiators.length > 0) {
    put('Top 10 Call Initiators', 15, y, 14, true);
    y += 8;
    s.topInitiators.forEach((e, i) => {
      room();
      put(`${i + 1}. ${e.name}`, 20, y, 10, false);
      put(`${e.count} calls`, width - 45, y, 10, false);
      y += 6;
    });
  }
  return doc.output('blob');
}
