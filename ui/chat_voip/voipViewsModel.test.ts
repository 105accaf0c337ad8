import { createServer, type Server } from 'node:http';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { allowFetch } from '../base/testing/fetchGuard';
import { identifyVoipProviders, nextVoipSort, readAppIdAnswer, sortVoipRecords, voipEdgeWidth, voipNodeSize, voipRenderElements } from './voipViewsModel';
import { buildVoipGraphData } from './voipFilters';
import type { VoipRecord } from './voipRecord';

const rec = (id: string, p: Partial<VoipRecord>): VoipRecord =>
  ({ id, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: 1, sourcePhoneNumber: '', destinationPhoneNumber: '', direction: 'Unknown', callType: 'Unknown', ...p }) as VoipRecord;

describe('VoIP grid', () => {
  const rows = [
    rec('a', { durationMinutes: 10, timestamp: '2024-03-05T10:00:00.000Z', sourcePhoneNumber: 'b' }),
    rec('b', { durationMinutes: 2.5, timestamp: 'not a time', sourcePhoneNumber: 'a' }),
    rec('c', { timestamp: '2024-03-06T10:00:00.000Z', sourcePhoneNumber: 'c' }),
  ];
  it('sorts durations as numbers (absent as 0), times by value with unreadable ones as 0', () => {
    expect(sortVoipRecords(rows, { key: 'durationMinutes', dir: 'asc' }).map((r) => r.id)).toEqual(['c', 'b', 'a']);
    expect(sortVoipRecords(rows, { key: 'timestamp', dir: 'desc' }).map((r) => r.id)).toEqual(['c', 'a', 'b']);
    expect(sortVoipRecords(rows, { key: 'sourcePhoneNumber', dir: 'asc' }).map((r) => r.id)).toEqual(['b', 'a', 'c']);
  });
  it.each([
    [{ key: 'timestamp', dir: 'desc' }, 'timestamp', 'asc'],
    [{ key: 'timestamp', dir: 'asc' }, 'timestamp', 'desc'],
    [{ key: 'callType', dir: 'desc' }, 'timestamp', 'desc'],
    [{ key: 'timestamp', dir: 'desc' }, 'ipAddress', 'asc'],
  ] as const)('from %j a click on %s sorts %s', (from, key, dir) => {
    expect(nextVoipSort(from, key)).toEqual({ key, dir });
  });
  it.each([[30, 60], [1, 25], [0, 25], [5, 30]])('a node of %i calls is %i px', (c, px) => expect(voipNodeSize(c)).toBe(px));
  it.each([[12, 8], [1, 1.5], [3, 3]])('an edge of %i calls is %d px wide', (c, w) => expect(voipEdgeWidth(c)).toBe(w));
});

describe('VoIP call network elements', () => {
  const graph = buildVoipGraphData([
    rec('1', { sourcePhoneNumber: 'a', destinationPhoneNumber: 'b' }),
    rec('2', { sourcePhoneNumber: 'a', destinationPhoneNumber: 'b' }),
    rec('3', { sourcePhoneNumber: 'b', destinationPhoneNumber: 'c' }),
  ]);
  it('draws numbers sized by their calls and calls as arrows as wide as their count, in the view colours', () => {
    const { nodes, edges } = voipRenderElements(graph);
    expect(nodes.find((n) => n.id === 'b')).toMatchObject({ label: 'b', size: voipNodeSize(3), color: '#6366f1', borderColor: '#4338ca', selectedBorderColor: '#f59e0b' });
    expect(edges.find((e) => e.id === 'a->b')).toMatchObject({ source: 'a', target: 'b', width: voipEdgeWidth(2), color: '#a78bfa', arrow: true });
  });
  it.each([
    ['a hidden number takes its calls with it', ['b'], ['a', 'c'], []],
    ['a hidden call leaves its numbers', ['a->b'], ['a', 'b', 'c'], ['b->c']],
  ])('%s', (_name, hidden, nodes, edges) => {
    const drawn = voipRenderElements(graph, new Set(hidden));
    expect(drawn.nodes.map((n) => n.id)).toEqual(nodes);
    expect(drawn.edges.map((e) => e.id)).toEqual(edges);
  });
});

describe('AI provider identification against a loopback provider', () => {
  let server: Server;
  const prompts: string[] = [];
  beforeAll(async () => {
    server = createServer((req, res) => {
      let body = '';
      req.on('data', (c) => (body += c));
      req.on('end', () => {
        const prompt: string = JSON.parse(body).contents[0].parts[0].text;
        prompts.push(prompt);
        const ips: string[] = JSON.parse(prompt.slice(prompt.lastIndexOf('\n') + 1));
        if (ips.includes('10.0.0.3')) {
          res.writeHead(400, { 'content-type': 'application/json' }).end(JSON.stringify({ error: { message: 'bad request' } }));
          return;
        }
        const rows = ips.map((ip) => ({ ipAddress: ip, likelyProvider: 'Brilliant', confidence: 'High', reasoning: { note: '<b>range</b>' } }));
        const text = ips.includes('10.0.0.1') ? '```json\n' + JSON.stringify(rows) + '\n```' : JSON.stringify(rows);
        res.writeHead(200, { 'content-type': 'application/json' }).end(JSON.stringify({ candidates: [{ content: { parts: [{ text }] } }] }));
      });
    });
    await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
    vi.stubEnv('VITE_GEMINI_API_KEY', 'AIzaLoopbackFake');
    const url = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
    allowFetch(url);
    vi.stubEnv('VITE_GEMINI_API_BASE', url);
  });
  afterAll(async () => {
    vi.unstubAllEnvs();
    await new Promise((ok) => server.close(ok));
  });

  it('sends the IPs in batches, merges the answers and names the failed batch', async () => {
    const ips = ['10.0.0.1', '10.0.0.2', '10.0.0.3', '10.0.0.4', '10.0.0.5'];
    const run = await identifyVoipProviders(ips, { batchSize: 2 });
    expect(prompts).toHaveLength(3);
    expect(prompts[0]).toContain('Known Bangladeshi ITSPs include, but are not limited to: Brilliant, Alaap, AmberIT, Dial, Agnitalk, Orbitalk.');
    expect(run.batches).toBe(3);
    expect(run.results.map((r) => r.ipAddress)).toEqual(['10.0.0.1', '10.0.0.2', '10.0.0.5']);
    // Object values become text, never markup.
    expect(run.results[0].reasoning).toBe('{"note":"<b>range</b>"}');
    expect(run.failures).toHaveLength(1);
    expect(run.failures[0]).toMatchObject({ batch: 2, firstIp: '10.0.0.3', lastIp: '10.0.0.4', count: 2 });
    expect(run.failures[0].message).not.toMatch(/Analysis failed: .*Analysis failed/);
  }, 30_000);

  it.each([['{"ipAddress": "1.2.3.4"}'], ['not json']])('refuses an answer that is not a JSON array: %s', (answer) => {
    expect(() => readAppIdAnswer(answer)).toThrow();
  });
});
