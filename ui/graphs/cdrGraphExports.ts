// The call network's exports (PNG, SVG, PDF, animation frames, the graph
// document), each named with today's date, its outcome told on the status line.
import type { Core } from 'cytoscape';
import { exportDate, exportGraphAnimation, exportGraphJson, exportGraphPdf, exportGraphPng, exportGraphSvg } from './graphExport';

export type CdrGraphExport = 'png' | 'svg' | 'pdf' | 'video' | 'json';

export async function exportCdrGraph(cy: Core, kind: CdrGraphExport, showStatus: (text: string | null, ms?: number) => void): Promise<void> {
  const date = exportDate();
  if (kind === 'png') exportGraphPng(cy, `cdr_graph_${date}.png`);
  if (kind === 'json') exportGraphJson(cy, `cdr_graph_data_${date}.json`);
  if (kind === 'svg') {
    try {
      await exportGraphSvg(cy, `cdr_graph_${date}.svg`);
      showStatus('SVG exported successfully.', 2000);
    } catch (e) {
      console.error('Error exporting SVG:', e);
      showStatus('Error exporting SVG.');
    }
  }
  if (kind === 'pdf') {
    showStatus('Exporting PDF...', 0);
    try {
      await exportGraphPdf(cy, `cdr_graph_${date}.pdf`, { scale: 2 });
      showStatus('PDF exported successfully.', 2000);
    } catch (e) {
      console.error('Error exporting PDF:', e);
      showStatus('Error exporting PDF.');
    }
  }
  if (kind === 'video') {
    showStatus('Generating video frames...', 0);
    try {
      const frames = await exportGraphAnimation(cy, `cdr_graph_animation_${date}`, {
        fps: 30,
        duration: 5,
        zoomLevels: [0.5, 1, 1.5, 1, 0.5],
        panPositions: [{ x: 0, y: 0 }, { x: 100, y: 100 }, { x: -100, y: -100 }, { x: 0, y: 0 }],
      });
      window.alert(`Video export generated ${frames.length} frames. In a production environment, these would be encoded into a video file.`);
      showStatus('Video frames generated.', 2000);
    } catch (e) {
      console.error('Error exporting video:', e);
      showStatus('Error exporting video.');
    }
  }
}
