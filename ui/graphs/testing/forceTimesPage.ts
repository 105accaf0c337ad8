// The force layout's timings in a browser page (bench/link-layout with
// LAYOUT_CHROMIUM=1 builds a page of this script and asks it through
// `forceTimes`, which the page's script puts on the window).
import { loadForceKernel } from '../forceAtlas2Wasm';
import { iterationTimes, timedLayout } from './forceTimes';
import { layoutCase, towerDumpCase } from './layoutCase';

export async function forceTimes(shape: 'case' | 'tower', n: number, rounds: number): Promise<string[]> {
  const kernel = await loadForceKernel();
  if (!kernel) return ['The force layout module did not load'];
  const g = shape === 'tower' ? towerDumpCase(n) : layoutCase(n);
  const lines: string[] = [];
  let settled: Float64Array = new Float64Array(0);
  for (const engine of [null, kernel]) {
    const run = timedLayout(g, { kernel: engine });
    settled = run.settled;
    lines.push(`${g.nodes.length} nodes, ${g.edges.length} edges, ${engine ? 'WebAssembly' : 'TypeScript'}: ${run.line}`);
  }
  lines.push(`${g.nodes.length} nodes, ${iterationTimes(g, settled, kernel, rounds)}`);
  return lines;
}
