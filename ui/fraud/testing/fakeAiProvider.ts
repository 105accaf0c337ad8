// A loopback stand-in for the AI provider: the AI client is pointed at it
// through its development settings, so no test reaches the network.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, vi } from 'vitest';

export interface FakeAi {
  /** The next answers: status 200 sends `text` as the model's text, anything else an error body. */
  answer: { status: number; text: string };
  prompts: string[];
}

/** Starts the fake for the test file (in beforeAll) and stops it afterwards. */
export function useFakeAiProvider(): FakeAi {
  const fake: FakeAi = { answer: { status: 200, text: '[]' }, prompts: [] };
  let server: Server;
  beforeAll(async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    server = createServer((req, res) => {
      let body = '';
      req.on('data', (c) => (body += c));
      req.on('end', () => {
        fake.prompts.push(JSON.parse(body).contents[0].parts[0].text);
        const { status, text } = fake.answer;
        res.writeHead(status, { 'Content-Type': 'application/json' });
        res.end(status === 200 ? JSON.stringify({ candidates: [{ content: { parts: [{ text }] } }] }) : JSON.stringify({ error: { code: status, message: text } }));
      });
    });
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    vi.stubEnv('VITE_GEMINI_API_KEY', 'AIzaLoopbackKey');
    vi.stubEnv('VITE_GEMINI_API_BASE', `http://127.0.0.1:${(server.address() as AddressInfo).port}`);
  });
  afterAll(async () => {
    vi.unstubAllEnvs();
    await new Promise((resolve) => server.close(resolve));
  });
  return fake;
}
