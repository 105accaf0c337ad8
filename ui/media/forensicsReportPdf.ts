// The report PDF of one evidence photo (A4 portrait, millimetres).
import type { jsPDF as JsPdf } from 'jspdf';
import { canvasTextDrawer, downloadBlob, ensureBengaliFont, fileSafeName } from '../base/exportUtils';
import type { ForensicsReport } from './forensicsTypes';

export function forensicsReportFileName(evidenceName: string, now = Date.now()): string {
  return `forensics-report-${fileSafeName(evidenceName)}-${now}.pdf`;
}

/** The lines of the results section, in order (exposed for tests). */
export function reportResultLines(report: ForensicsReport): { text: string; x: number }[] {
  const lines: { text: string; x: number }[] = [];
  if (report.exifAnalysis) {
    lines.push({ text: 'EXIF Data:', x: 20 });
    if (report.exifAnalysis.camera) lines.push({ text: `Camera: ${report.exifAnalysis.camera.make || 'Unknown'}`, x: 25 });
  }
  if (report.deepfakeDetection) {
    lines.push({ text: `Deepfake Probability: ${(report.deepfakeDetection.probability * 100).toFixed(1)}% (heuristic estimate)`, x: 20 });
  }
  if (report.steganographyDetection) {
    lines.push({ text: `Steganography Detected: ${report.steganographyDetection.hasHiddenData ? 'Yes' : 'No'} (heuristic)`, x: 20 });
  }
  const notPerformed: string[] = [];
  if (report.forgeryDetection) notPerformed.push('copy-move search');
  if (report.advancedAnalysis?.resamplingDetection) notPerformed.push('resampling');
  if (report.advancedAnalysis?.thumbnailComparison) notPerformed.push('thumbnail comparison');
  if (notPerformed.length) lines.push({ text: `Not performed (fixed placeholder values): ${notPerformed.join(', ')}`, x: 20 });
  return lines;
}

export async function buildForensicsReportPdf(report: ForensicsReport, evidenceName: string): Promise<JsPdf> {
  const { jsPDF } = await import('jspdf');
  const doc = new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4' });
  const draw = canvasTextDrawer();
  await ensureBengaliFont([evidenceName]).catch(() => undefined);
  doc.setFont('helvetica', 'bold');
  doc.setFontSize(18);
  draw(doc, 'Image Forensics Report', 20, 20, 18, true);
  doc.setFont('helvetica', 'normal');
  doc.setFontSize(12);
  draw(doc, `Evidence: ${evidenceName}`, 20, 30, 12, false);
  draw(doc, `Generated: ${new Date(report.generatedAt).toLocaleString()}`, 20, 40, 12, false);
  doc.setFontSize(14);
  draw(doc, 'Analysis Results', 20, 50, 14, false);
  doc.setFontSize(10);
  let y = 60;
  const pageBottom = doc.internal.pageSize.getHeight() - 15;
  for (const line of reportResultLines(report)) {
    if (y > pageBottom) {
      doc.addPage();
      y = 20;
    }
    draw(doc, line.text, line.x, y, 10, false);
    y += 7;
  }
  return doc;
}

export async function exportForensicsReportPdf(report: ForensicsReport, evidenceName: string): Promise<void> {
  const doc = await buildForensicsReportPdf(report, evidenceName);
  downloadBlob(doc.output('blob'), forensicsReportFileName(evidenceName));
}
