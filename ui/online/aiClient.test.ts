import { afterEach, describe, expect, it, vi } from 'vitest';
import { API_KEY_NOT_CONFIGURED, estimateTokens, generateAIContent } from './aiClient';

type Invoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

// The bridge keeps the host's call function once loaded, so one stub object
// stays in place and each test swaps what it does.
let current: Invoke = async () => undefined;
const host = { invoke: (cmd: string, args?: Record<string, unknown>) => current(cmd, args), event: {}, app: {} };
function installHost(invoke: Invoke) {
  current = invoke;
  (globalThis as Record<string, unknown>).__KESTRIUM__ = host;
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__KESTRIUM__;
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
});

describe('generateAIContent inside the desktop host', () => {
  it.each([
    [{ contents: 'p' }, { model: 'gemini-2.5-flash', contents: 'p' }],
    [{ model: '', contents: 'p' }, { model: 'gemini-2.5-flash', contents: 'p' }],
    [{ model: 'm', contents: 'p', responseMimeType: 'application/json' }, { model: 'm', contents: 'p', response_mime_type: 'application/json' }],
  ])('sends %j as params %j', async (request, params) => {
    const invoke = vi.fn(async () => '  answer as it came  ');
    installHost(invoke);
    await expect(generateAIContent(request)).resolves.toEqual({ text: '  answer as it came  ' });
    expect(invoke).toHaveBeenCalledWith('invoke_gemini', { params });
    expect(Object.keys((invoke.mock.calls[0] as unknown[])[1] as object)).toEqual(['params']);
  });

  it('rejects with the host error text', async () => {
    installHost(async () => {
      throw 'Gemini API error (503 Service Unavailable): overloaded';
    });
    await expect(generateAIContent({ contents: 'p' })).rejects.toBe('Gemini API error (503 Service Unavailable): overloaded');
  });
});

describe('generateAIContent in a plain browser', () => {
  it.each([[''], ['   '], ['sk-not-a-google-key']])('refuses without a usable key (%j)', async (key) => {
    vi.stubEnv('VITE_API_KEY', key);
    vi.stubEnv('VITE_GEMINI_API_KEY', '');
    const fetchSpy = vi.fn();
    vi.stubGlobal('fetch', fetchSpy);
    await expect(generateAIContent({ contents: 'p' })).rejects.toThrow(API_KEY_NOT_CONFIGURED);
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it('calls the provider with the key in a header and trims the answer', async () => {
    vi.stubEnv('VITE_API_KEY', '');
    vi.stubEnv('VITE_GEMINI_API_KEY', ' AIzaDevKey ');
    vi.stubEnv('VITE_GEMINI_API_BASE', 'http://127.0.0.1:9/');
    const fetchSpy = vi.fn(async (..._args: unknown[]) =>
      new Response(JSON.stringify({ candidates: [{ content: { parts: [{ text: '  hi  ' }] } }] }), { status: 200 }),
    );
    vi.stubGlobal('fetch', fetchSpy);
    await expect(generateAIContent({ contents: 'p', responseMimeType: 'application/json' })).resolves.toEqual({ text: 'hi' });
    const [url, init] = fetchSpy.mock.calls[0] as [string, RequestInit];
    expect(url).toBe('http://127.0.0.1:9/v1beta/models/gemini-2.5-flash:generateContent');
    expect(url).not.toContain('AIza');
    expect((init.headers as Record<string, string>)['x-goog-api-key']).toBe('AIzaDevKey');
    expect(JSON.parse(init.body as string)).toEqual({
      contents: [{ parts: [{ text: 'p' }] }],
      generationConfig: { responseMimeType: 'application/json' },
    });
  });

  it('reports provider failures with their code', async () => {
    vi.stubEnv('VITE_GEMINI_API_KEY', 'AIzaDevKey');
    vi.stubGlobal('fetch', async () =>
      new Response(JSON.stringify({ error: { code: 503, message: 'busy', status: 'UNAVAILABLE' } }), { status: 503 }),
    );
    const error = (await generateAIContent({ contents: 'p' }).catch((e: unknown) => e)) as Error & { code: number };
    expect(error.message).toBe('Gemini API error (503): busy');
    expect(error.code).toBe(503);
  });
});

describe('estimateTokens', () => {
  it.each([
    ['', 0],
    ['abcde', 2],
    ['abcd', 1],
    ['😀', 1],
  ])('%j -> %i', (text, tokens) => expect(estimateTokens(text)).toBe(tokens));
});
