// A loopback stand-in for the AI provider in view tests: it answers every
// generateContent request with `answer` (a model text on 200, an error body
// otherwise) and keeps the prompts it was sent. The AI client is pointed at
// it through the same settings the page reads.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, vi } from 'vitest';
import { allowFetch } from './fetchGuard';

export interface FakeAiProvider {
  answer: { status: number; text: string };
  readonly prompts: string[];
  close(): Promise<void>;
}

/** Starts the fake on a free loopback port and points the AI settings at it. */
export async function startFakeAiProvider(
  options: { errorStatus?: string } = {},
  fake: Omit<FakeAiProvider, 'close'> = { answer: { status: 200, text: '[]' }, prompts: [] },
): Promise<FakeAiProvider> {
  const server: Server = createServer((req, res) => {
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      fake.prompts.push(JSON.parse(body).contents[0].parts[0].text);
      const { status, text } = fake.answer;
      res.writeHead(status, { 'Content-Type': 'application/json' });
      const error = { code: status, message: text, ...(options.errorStatus ? { status: options.errorStatus } : {}) };
      res.end(JSON.stringify(status === 200 ? { candidates: [{ content: { parts: [{ text }] } }] } : { error }));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  const disallow = allowFetch(base);
  vi.stubEnv('VITE_GEMINI_API_KEY', 'AIzaLoopbackKey');
  vi.stubEnv('VITE_GEMINI_API_BASE', base);
  return Object.assign(fake, {
    close: async () => {
      disallow();
      vi.unstubAllEnvs();
      await new Promise((resolve) => server.close(resolve));
    },
  });
}

/**
 * The fake for a whole test file: started before its tests (with the client's
 * log lines silenced) and closed after them. The handle is live from the start.
 */
export function useFakeAiProvider(options: { errorStatus?: string } = {}): Omit<FakeAiProvider, 'close'> {
  const fake: Omit<FakeAiProvider, 'close'> = { answer: { status: 200, text: '[]' }, prompts: [] };
  let running: FakeAiProvider | undefined;
  beforeAll(async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    running = await startFakeAiProvider(options, fake);
  });
  afterAll(async () => {
    await running?.close();
  });
  return fake;
}
