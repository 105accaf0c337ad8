// @vitest-environment jsdom
// The AI network review against a loopback fake of the AI provider: answers
// fenced, bare, malformed and failing, merged across analyses, with the named
// numbers clickable.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { createServer, type Server } from 'node:http';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { allowFetch } from '../base/testing/fetchGuard';
import type { CdrGraphData } from '../cdr';
import { mergeSnaResult, snaPrompt } from './snaInsights';
import { SnaInsightsPanel } from './SnaInsightsPanel';

const graph = {
  nodes: [
    { data: { id: 'A', isHub: true, isAPartyNode: true } },
    { data: { id: 'B', isHub: false, isAPartyNode: false } },
  ],
  edges: [{ data: { id: 'A-B-MOC', source: 'A', target: 'B' } }],
} as unknown as CdrGraphData;

// What the fake answers for an analysis, by the name in the prompt.
let replies: Record<string, { status?: number; text?: string }> = {};
let prompts: string[] = [];
let server: Server;

beforeAll(async () => {
  server = createServer((req, res) => {
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      const parsed = JSON.parse(body);
      const prompt: string = parsed.contents[0].parts[0].text;
      prompts.push(prompt);
      const analysis = /perform the following analysis: "(\w+)"/.exec(prompt)?.[1] ?? '';
      const reply = replies[analysis] ?? { text: '{}' };
      if (reply.status) {
        res.writeHead(reply.status, { 'content-type': 'application/json' }).end(JSON.stringify({ error: { message: 'bad request' } }));
        return;
      }
      res.writeHead(200, { 'content-type': 'application/json' }).end(JSON.stringify({ candidates: [{ content: { parts: [{ text: reply.text }] } }] }));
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

afterEach(() => {
  cleanup();
  replies = {};
  prompts = [];
});

const open = (onHighlightNode = vi.fn()) => {
  render(<SnaInsightsPanel open onClose={() => {}} graphData={graph} degreeOf={() => 0} onHighlightNode={onHighlightNode} />);
  return onHighlightNode;
};

describe('AI network review', () => {
  it('asks with the node sample and the analysis named', () => {
    const prompt = snaPrompt(graph, (id) => (id === 'A' ? 1 : 0), 'leaders');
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
    expect(mergeSnaResult({ leaders: [{ nodeId: 'A' }] }, { summary: 's' })).toEqual({ leaders: [{ nodeId: 'A' }], summary: 's' });
  });

  it('shows the leaders of a fenced answer beside the summary of a bare one, numbers clickable', async () => {
    replies = {
      leaders: { text: '```json\n{"leaders":[{"nodeId":"8801711223344","reason":"calls everyone"}]}\n```' },
      summary: { text: '{"summary":"Two groups <b>meet</b> through one number."}' },
    };
    const highlight = open();
    fireEvent.click(screen.getByRole('button', { name: 'Find Leaders' }));
    expect(screen.getByText('Analyzing network...')).toBeTruthy();
    await screen.findByText('Key Leaders / Influencers');
    fireEvent.click(screen.getByRole('button', { name: 'Full Summary' }));
    // The answer is text, never markup.
    await screen.findByText('Two groups <b>meet</b> through one number.');
    expect(screen.getByText('calls everyone')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '8801711223344' }));
    expect(highlight).toHaveBeenCalledWith('8801711223344');
    expect(prompts).toHaveLength(2);
  });

  it('lists communities with their members as chips', async () => {
    replies = { communities: { text: '{"communities":[{"communityId":1,"description":"family","members":["A","B"]}]}' } };
    open();
    fireEvent.click(screen.getByRole('button', { name: 'Detect Communities' }));
    await screen.findByText('Community 1 "family"');
    expect(screen.getAllByRole('button', { name: /^[AB]$/ })).toHaveLength(2);
  });

  it.each([
    ['malformed', { text: 'Here are the leaders: A' }, /^❌ Analysis failed: .*JSON.*\. Please try again or contact support if the issue persists\.$/],
    ['failing', { status: 400 }, /^❌ Analysis failed: Gemini API error \(400\): bad request\. Please try again or contact support if the issue persists\.$/],
  ])('shows a %s answer once as the user sentence, not wrapped twice', async (_kind, reply, sentence) => {
    replies = { leaders: reply };
    open();
    fireEvent.click(screen.getByRole('button', { name: 'Find Leaders' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toMatch(sentence);
    expect(alert.textContent!.match(/Analysis failed/g)).toHaveLength(1);
    await waitFor(() => expect((screen.getByRole('button', { name: 'Find Leaders' }) as HTMLButtonElement).disabled).toBe(false));
  });
});
