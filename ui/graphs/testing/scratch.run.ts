import { it } from 'vitest';
import iterate from '../forceAtlas2Iterate.js';
it('t', () => {
  for (const mass of [false, true]) for (const spread of [100, 1]) {
  const n = 5000, m = 7000, PPN = 10;
  const nodes = new Float32Array(n * PPN), edges = new Float32Array(m * 3);
  for (let i = 0; i < n; i++) { const r = Math.sqrt(i) * spread / 70, a = i * 2.4; nodes[i*PPN] = r * Math.cos(a); nodes[i*PPN+1] = r * Math.sin(a); nodes[i*PPN+6] = 1; nodes[i*PPN+7] = 1; nodes[i*PPN+8] = 1; }
  for (let e = 0; e < m; e++) { const hub = mass ? (e % 40) : Math.floor(Math.random()*n); edges[e*3] = hub*PPN; edges[e*3+1] = Math.floor(Math.random()*n)*PPN; edges[e*3+2] = 1; nodes[edges[e*3]+6]++; nodes[edges[e*3+1]+6]++; }
  const settings = { linLogMode: false, outboundAttractionDistribution: false, adjustSizes: false, edgeWeightInfluence: 1, scalingRatio: 2, strongGravityMode: true, gravity: 0.05, slowDown: 9, barnesHutOptimize: true, barnesHutTheta: 0.6 };
  const ts: string[] = [];
  for (let k = 0; k < 15; k++) { const t = process.cpuUsage(); iterate(settings, nodes, edges); const u = process.cpuUsage(t); ts.push(((u.user+u.system)/1000).toFixed(0)); }
  console.log('mass', mass, 'spread', spread, ts.join(' '));
  }
});
