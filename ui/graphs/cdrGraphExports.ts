// The call network's exports (PNG, SVG, PDF, animation frames, the graph
// document), each named with today's date, its outcome told on the status line.
import type { Core } from 'cytoscape';
import { downloadBlob, downloadJSON } from '../base/exportUtils';
import { exportDate, exportGraphAnimation, exportGraphJson, exportGraphPdf, exportGraphPng, exportGraphSvg, exportPicturePdf } from './graphExport';
import type { DrawnElements } from './cdrGraphElements';
import { cdrRenderElements } from './cdrRenderElements';
import { graphPictureSvg } from './graphPicture';
import type { GraphPictureSource, GraphRenderer } from './graphRenderer';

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

/**
 * The same exports from the WebGL drawing: the picture drawn from the
 * elements and positions, and a graph document of the same shape as the
 * canvas library's (elements with data and positions, zoom, pan, style).
 * Animation frames need the canvas library.
 */
export async function exportCdrPicture(src: GraphPictureSource, kind: CdrGraphExport, showStatus: (text: string | null, ms?: number) => void): Promise<void> {
  const date = exportDate();
  try {
    if (kind === 'png') downloadBlob(await src.png('#f8fafc'), `cdr_graph_${date}.png`);
    if (kind === 'svg') {
      downloadBlob(new Blob([src.svg('#f8fafc')], { type: 'image/svg+xml;charset=utf-8' }), `cdr_graph_${date}.svg`);
      showStatus('SVG exported successfully.', 2000);
    }
    if (kind === 'pdf') {
      showStatus('Exporting PDF...', 0);
      await exportPicturePdf(await src.png('#ffffff'), `cdr_graph_${date}.pdf`);
      showStatus('PDF exported successfully.', 2000);
    }
    if (kind === 'json') downloadJSON(`cdr_graph_data_${date}.json`, src.document());
    if (kind === 'video') showStatus('Video export draws on the canvas: switch the graph renderer to the canvas for it.');
  } catch (e) {
    console.error(`Error exporting ${kind.toUpperCase()}:`, e);
    showStatus(`Error exporting ${kind.toUpperCase()}.`);
  }
}

/** What the exports read of a WebGL drawing: its picture, and the graph document with the drawn positions. */
export function cdrPictureSource(gl: GraphRenderer, elements: DrawnElements): GraphPictureSource {
  const at = gl.positions();
  const { nodes, edges } = cdrRenderElements(elements);
  return {
    png: (bg) => gl.png(bg),
    svg: (bg) => graphPictureSvg(nodes, edges, at, bg),
    document: () => ({
      elements: {
        nodes: elements.nodes.map((n) => ({ data: n.data, position: at.get(n.data.id) ?? { x: 0, y: 0 }, selected: false })),
        edges: elements.edges.map((e) => ({ data: e.data })),
      },
      zoom: gl.zoom(),
      pan: { x: 0, y: 0 },
      style: [],
      renderer: 'webgl',
    }),
  };
}
