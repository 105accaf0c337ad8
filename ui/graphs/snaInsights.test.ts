import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CdrGraphData } from '../cdr';
import { mergeSnaResult, runSnaAnalysis, snaPrompt } from './snaInsights';

const graph = {
  nodes: [
    { data: { id: 'A', isHub: true, isAPartyNode: true } },
    { data: { id: 'B', isHub: false, isAPartyNode: false } },
  ],
  edges: [{ data: { id: 'A-B-MOC', source: 'A', target: 'B' } }],
} as unknown as CdrGraphData;
const degree = (id: string) => (id === 'A' ? 1 : 0);

afterEach(() => vi.useRealTimers());

describe('AI network review', () => {
  it('asks with the node sample and the analysis named', () => {
    const prompt = snaPrompt(graph, degree, 'leaders');
    expect(prompt.split('\n')).toEqual([
      'You are a Social Network Analysis (SNA) expert. Analyze the following summary of a call network graph.',
      'Total Nodes: 2',
      'Total Edges: 1',
      'Node sample with degree: [{"id":"A","isHub":true,"degree":1,"type":"A-Party"},{"id":"B","isHub":false,"degree":0,"type":"B-Party"}]',
      '',
      'Based on this data, perform the following analysis: "leaders"',
      '',
      'Return a JSON object with keys: leaders (array), communities (array), summary (string) as appropriate for the analysis type.',
    ]);
  });

  it.each([
    ['bare', '{"leaders":[{"nodeId":"A","reason":"hub"}]}'],
    ['fenced', '```json\n{"leaders":[{"nodeId":"A","reason":"hub"}]}\n```'],
  ])('reads a %s JSON answer', async (_kind, text) => {
    const generate = vi.fn(async () => ({ text }));
    const out = await runSnaAnalysis(graph, degree, 'leaders', generate);
    expect(out).toEqual({ leaders: [{ nodeId: 'A', reason: 'hub' }] });
    expect(generate).toHaveBeenCalledWith(expect.objectContaining({ model: 'gemini-2.5-flash', responseMimeType: 'application/json' }));
  });

  it('shows a failure once as the user sentence, never wrapped twice', async () => {
    const err = (await runSnaAnalysis(graph, degree, 'summary', async () => ({ text: 'not json' })).catch((e: Error) => e)) as Error;
    expect(err.message.startsWith('❌ Analysis failed: ')).toBe(true);
    expect(err.message).not.toContain('Analysis failed: ❌');
    const noKey = (await runSnaAnalysis(graph, degree, 'summary', async () => {
      throw new Error('API_KEY_NOT_CONFIGURED: Please add your Gemini API key');
    }).catch((e: Error) => e)) as Error;
    expect(noKey.message).toBe('❌ API key not configured. Please add your Gemini API key in Settings > API Configuration.');
  });

  it('keeps the leaders of an earlier analysis beside a later summary', () => {
    const first = mergeSnaResult(null, { leaders: [{ nodeId: 'A' }] });
    expect(mergeSnaResult(first, { summary: 'Two numbers.' })).toEqual({ leaders: [{ nodeId: 'A' }], summary: 'Two numbers.' });
  });
});
