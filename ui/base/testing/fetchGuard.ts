// Unit tests never reach the network. The shared setup (`setupTests.ts`, named
// in vitest.config.ts) puts a guard in place of the global `fetch`: a request
// no test answered is refused, and the test that made it fails naming the URL.
//
// A test gives its own answer with `mockFetch((url, init) => new Response(...))`
// (for that test only; an answer of undefined leaves that address unanswered;
// returns the mock, to read its calls) or with `vi.stubGlobal('fetch', fn)`;
// a loopback server the test file started itself is let through with
// `allowFetch(origin)`, until the call it returns or the end of the file.
import { expect, vi, type Mock } from 'vitest';

type FetchAnswer = (url: string, init?: RequestInit) => Response | undefined | Promise<Response | undefined>;

const realFetch: typeof fetch = globalThis.fetch;
const allowedOrigins = new Map<string, number>();
let unanswered: string[] = [];
let mockedThisTest = false;

/** The address a fetch call asks for, as text. */
export function fetchUrl(input: RequestInfo | URL): string {
  if (typeof input === 'string') return input;
  if (input instanceof URL) return input.href;
  return input.url;
}

function originOf(url: string): string | null {
  try {
    return new URL(url, globalThis.location?.href).origin;
  } catch {
    return null;
  }
}

function refuse(url: string): Promise<never> {
  const test = expect.getState().currentTestName;
  unanswered.push(test ? `${url} (in "${test}")` : url);
  return Promise.reject(new TypeError(`A unit test fetched ${url} with no answer of its own; use mockFetch() from base/testing/fetchGuard`));
}

const guardedFetch: typeof fetch = (input, init) => {
  const url = fetchUrl(input);
  const origin = originOf(url);
  if (origin !== null && allowedOrigins.has(origin)) return realFetch(input, init);
  return refuse(url);
};

/** Answers this test's fetch calls; the guard is back after the test. */
export function mockFetch(answer: FetchAnswer): Mock<typeof fetch> {
  const mock = vi.fn<typeof fetch>(async (input, init) => {
    const url = fetchUrl(input);
    return (await answer(url, init)) ?? refuse(url);
  });
  globalThis.fetch = mock;
  mockedThisTest = true;
  return mock;
}

/** Lets requests to `origin` (a loopback server of the test's own) through until the returned call. */
export function allowFetch(origin: string): () => void {
  const key = new URL(origin).origin;
  allowedOrigins.set(key, (allowedOrigins.get(key) ?? 0) + 1);
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    const left = (allowedOrigins.get(key) ?? 1) - 1;
    if (left > 0) allowedOrigins.set(key, left);
    else allowedOrigins.delete(key);
  };
}

/** Puts the guard in place; the shared setup calls it once per test file. */
export function installFetchGuard(): void {
  globalThis.fetch = guardedFetch;
}

/** After each test: the guard is back, and any request nobody answered fails the test. */
export function checkFetchGuard(): void {
  if (mockedThisTest) {
    mockedThisTest = false;
    globalThis.fetch = guardedFetch;
  }
  if (unanswered.length === 0) return;
  const urls = unanswered;
  unanswered = [];
  throw new Error(`Unit tests never reach the network; unanswered fetch of:\n  ${urls.join('\n  ')}`);
}
