import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { executeAICallWithRetry, parseAIError, retryWithBackoff } from './aiErrors';

const OVERLOADED =
  "⚠️ Google AI service is temporarily overloaded. This is a temporary issue on Google's side, not your app. Please wait a few moments and try again. The service should be available shortly.";
const RATE = '⚠️ API rate limit reached. Please wait a moment before trying again. This usually resolves within a few seconds.';
const KEY = '❌ API key not configured. Please add your Gemini API key in Settings > API Configuration.';
const NET = '⚠️ Network connection issue. Please check your internet connection and try again.';
const failed = (m: string) => `❌ Analysis failed: ${m}. Please try again or contact support if the issue persists.`;

describe('parseAIError', () => {
  it.each([
    // host texts (plain strings): only their words count
    ['Gemini API error (503 Service Unavailable): The model is overloaded.', 1],
    ['Gemini API error (429 Too Many Requests): Resource has been exhausted (e.g. check quota).', 2],
    ['Gemini API error (429 Too Many Requests): slow down', 5],
    ['Gemini API error (400 Bad Request): API key not valid. Please pass a valid API key.', 3],
    ['Network error: error sending request', 5],
    ['Network error: Could not resolve host (URL: https://x/api/gemini-proxy.php)', 5],
    ['Network error: connection refused', 4],
    ['Failed to fetch', 4],
    ['API_KEY_NOT_CONFIGURED: Please add your Gemini API key', 3],
    ['Rate Limit hit', 5],
    ['authentication failed', 3],
    ['Invalid proxy response', 5],
    // error objects
    [new Error('service overloaded'), 1],
    [Object.assign(new Error('anything'), { code: 503 }), 1],
    [{ message: 'x', error: { code: 429 } }, 2],
    [{ message: 'x', error: { status: 'UNAVAILABLE' } }, 1],
    [{ message: 'x', status: 'UNAVAILABLE' }, 1],
    [Object.assign(new Error('Forbidden'), { code: 403 }), 3],
    [{ message: 'x', status: 401 }, 3],
  ] as const)('%s -> class %i', (error, expected) => {
    const info = parseAIError(error);
    const friendly = [OVERLOADED, RATE, KEY, NET][expected - 1] ?? failed(info.message);
    expect(info.userFriendlyMessage).toBe(friendly);
    expect(info.isRetryable).toBe(expected === 1 || expected === 2 || expected === 4);
    expect(info.retryAfter).toBe({ 1: 5, 2: 10, 4: 3 }[expected as 1 | 2 | 4]);
  });

  it.each([
    [null, 'Unknown error'],
    [undefined, 'Unknown error'],
    ['plain text', 'plain text'],
    [new Error('boom'), 'boom'],
    [{ message: 'from object' }, 'from object'],
    [42, '42'],
  ])('message of %s', (error, message) => {
    const info = parseAIError(error);
    expect(info.message).toBe(message);
  });

  it('gives the class-5 sentence for nothing at all', () => {
    expect(parseAIError(null).userFriendlyMessage).toBe(
      '❌ Analysis failed: Unknown error. Please try again or contact support if the issue persists.',
    );
  });
});

describe('retryWithBackoff', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('pauses 1 s, 2 s, 4 s and rethrows the last error unchanged', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const error = new Error('model overloaded');
    const op = vi.fn(async () => {
      throw error;
    });
    const result = retryWithBackoff(op).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(0);
    expect(op).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(999);
    expect(op).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(op).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(2000);
    expect(op).toHaveBeenCalledTimes(3);
    await vi.advanceTimersByTimeAsync(4000);
    expect(op).toHaveBeenCalledTimes(4);
    expect(await result).toBe(error);
    expect(log.mock.calls.map((c) => c[0])).toEqual([
      '⚠️ Retry attempt 1/3 after 5s...',
      '⚠️ Retry attempt 2/3 after 5s...',
      '⚠️ Retry attempt 3/3 after 5s...',
    ]);
  });

  it('returns the first success', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    let calls = 0;
    const result = retryWithBackoff(async () => {
      calls += 1;
      if (calls < 3) throw 'Network error: connection reset';
      return 'ok';
    });
    await vi.advanceTimersByTimeAsync(3000);
    expect(await result).toBe('ok');
    expect(calls).toBe(3);
  });

  it('makes one attempt for errors that cannot improve', async () => {
    const error = Object.assign(new Error('denied'), { code: 403 });
    const op = vi.fn(async () => {
      throw error;
    });
    await expect(retryWithBackoff(op)).rejects.toBe(error);
    expect(op).toHaveBeenCalledTimes(1);
  });
});

describe('executeAICallWithRetry', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('tries three times by default and throws the user sentence', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const op = vi.fn(async () => {
      throw 'Gemini API error (503 Service Unavailable): busy';
    });
    const result = executeAICallWithRetry(op).catch((e: Error) => e);
    await vi.advanceTimersByTimeAsync(3000);
    const error = await result;
    expect(op).toHaveBeenCalledTimes(3);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe(OVERLOADED);
  });

  it.each([
    ['overloaded', OVERLOADED],
    ['quota exceeded', RATE],
    ['API key missing', KEY],
    ['fetch failed', NET],
  ])('keeps the sentence stable when classified again (%s)', async (message, sentence) => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const result = executeAICallWithRetry(async () => {
      throw new Error(message);
    }, 0).catch((e: Error) => e);
    const error = (await result) as Error;
    expect(error.message).toBe(sentence);
    expect(parseAIError(error).userFriendlyMessage).toBe(sentence);
  });

  it('wraps a class-5 sentence a second time', async () => {
    const error = (await executeAICallWithRetry(async () => {
      throw 'Invalid proxy response';
    }).catch((e: Error) => e)) as Error;
    expect(error.message).toBe(failed('Invalid proxy response'));
    expect(parseAIError(error).userFriendlyMessage).toBe(failed(failed('Invalid proxy response')));
  });
});
