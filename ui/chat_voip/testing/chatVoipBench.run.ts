// Figures for bench/chat-voip. Prints; asserts nothing.
import { it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, openAsBlob, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import cytoscape from 'cytoscape';
import { buildVoipGraphData, buildVoipIpProfiles, computeVoipDashboardStats, filterVoipRecords } from '../voipFilters';
import type { VoipFile, VoipRecord } from '../voipRecord';
import { sortVoipRecords, voipElements } from '../voipViewsModel';
import { analyzeAudioFile } from '../voiceAnalysis';

function calls(n: number, numbers: number): VoipFile {
  const records: VoipRecord[] = [];
  const t0 = Date.UTC(2025, 0, 1);
  for (let i = 0; i < n; i++) {
    records.push({
      id: `r${i}`, sourceFileId: 'f', fileName: 'voip.xlsx', rowIndex: i + 2,
      timestamp: new Date(t0 + i * 37_000).toISOString(),
      sourcePhoneNumber: `0963811${String(i % 50).padStart(4, '0')}`,
      destinationPhoneNumber: `01711${String((i * 7919) % numbers).padStart(6, '0')}`,
      direction: i % 3 ? 'Outgoing' : 'Incoming', callType: ['WhatsApp', 'IMO', 'Viber'][i % 3],
      ipAddress: `103.${i % 200}.${(i >> 3) % 250}.${i % 97}`, durationMinutes: (i % 600) / 10,
    });
  }
  return { id: 'f', name: 'voip.xlsx', sourceName: 'VoIP Source 1', records, headers: [], uploadedAt: new Date() } as unknown as VoipFile;
}

const ms = (t: number) => `${(performance.now() - t).toFixed(0)} ms`;

it('VoIP and voice benchmark', async () => {
  const lines: string[] = [];
  const file = calls(200_000, 20_000);
  let t = performance.now();
  const filtered = filterVoipRecords([file], { searchTerm: '0171100', selectedFileIds: [], minDuration: 1 });
  lines.push(`filter (search + duration) over 200,000 calls: ${ms(t)} (${filtered.length} kept)`);
  t = performance.now();
  const all = filterVoipRecords([file], { searchTerm: '', selectedFileIds: [] });
  computeVoipDashboardStats(all);
  lines.push(`statistics over 200,000 calls: ${ms(t)}`);
  t = performance.now();
  const graph = buildVoipGraphData(all);
  lines.push(`graph data over 200,000 calls: ${ms(t)} (${graph.nodes.length} nodes, ${graph.edges.length} edges)`);
  t = performance.now();
  buildVoipIpProfiles(all);
  lines.push(`IP profiles over 200,000 calls: ${ms(t)}`);
  t = performance.now();
  sortVoipRecords(all, { key: 'timestamp', dir: 'desc' });
  lines.push(`grid sort by time over 200,000 calls: ${ms(t)}`);

  for (const nodes of [200, 1000, 3000]) {
    const g = buildVoipGraphData(calls(nodes * 2, nodes - 50).records);
    const cy = cytoscape({ headless: true, elements: voipElements(g), styleEnabled: true });
    t = performance.now();
    await new Promise<void>((done) => {
      const layout = cy.layout({ name: 'cose', idealEdgeLength: () => 150, nodeOverlap: 20, nodeRepulsion: () => 450_000, edgeElasticity: () => 100, gravity: 80, numIter: 1000, componentSpacing: 100, animate: false } as never);
      layout.one('layoutstop', () => done());
      layout.run();
    });
    lines.push(`cose layout (1,000 iterations, computed without drawing), ${cy.nodes().length} nodes / ${cy.edges().length} edges: ${ms(t)}`);
    cy.destroy();
  }

  const dir = mkdtempSync(join(tmpdir(), 'kestrium-voice-bench-'));
  try {
    for (const minutes of [10, 60]) {
      const path = join(dir, `call-${minutes}.wav`);
      execFileSync('sox', ['-n', '-r', '16000', '-c', '1', '-b', '16', path, 'synth', String(minutes * 60), 'pinknoise', 'vol', '0.3']);
      const blob = await openAsBlob(path);
      global.gc?.();
      const before = process.memoryUsage();
      let peak = 0;
      const timer = setInterval(() => (peak = Math.max(peak, process.memoryUsage().rss)), 5);
      t = performance.now();
      const r = await analyzeAudioFile(blob, { decode: () => Promise.reject(new Error('no decoder')), probeDuration: async () => null });
      clearInterval(timer);
      peak = Math.max(peak, process.memoryUsage().rss);
      lines.push(`voice analysis, ${minutes}-minute WAV (${(blob.size / 1048576).toFixed(0)} MB): ${ms(t)}, RSS growth ${((peak - before.rss) / 1048576).toFixed(1)} MB, measured ${r.analyzedSeconds} s of ${r.durationSec.toFixed(0)} s`);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  console.log(lines.join('\n'));
});
