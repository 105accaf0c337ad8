// The interface's one entry to the AI model. Inside the desktop host every
// request is the host command `invoke_gemini`, which holds the key (or uses
// the maker's proxy); the page never sees a key there. In a plain browser
// (development only) a key given to the dev server is used directly.
import { getInvoke, isDesktopApp } from '../base/bridge';

export const DEFAULT_AI_MODEL = 'gemini-2.5-flash';
const KEY_PREFIX = 'AIza';
const DEFAULT_GEMINI_API_BASE = 'https://generativelanguage.googleapis.com';

export interface AIRequest {
  model?: string;
  contents: string;
  responseMimeType?: string;
}

export interface AIResponse {
  text: string;
}

export const API_KEY_NOT_CONFIGURED =
  'API_KEY_NOT_CONFIGURED: Please add your Gemini API key in Settings > API Configuration, or set GEMINI_API_KEY in .env for development.';

/** A rough token count: characters / 4, rounded up. */
export function estimateTokens(text: string): number {
  return Math.ceil(text.length / 4);
}

/**
 * The key configured for the browser development server. Production builds
 * compile this to "", so a release bundle never carries a key.
 */
export function getGeminiApiKey(): string {
  if (!import.meta.env.DEV) return '';
  const env = import.meta.env as Record<string, string | undefined>;
  for (const value of [env.VITE_API_KEY, env.VITE_GEMINI_API_KEY]) {
    if (value && value.trim()) return value.trim();
  }
  return '';
}

function geminiApiBase(): string {
  const configured = (import.meta.env as Record<string, string | undefined>).VITE_GEMINI_API_BASE;
  return (configured && configured.trim() ? configured.trim() : DEFAULT_GEMINI_API_BASE).replace(/\/+$/, '');
}

async function viaHost(model: string, request: AIRequest): Promise<AIResponse> {
  const invoke = await getInvoke();
  if (!invoke) throw 'Network error: the desktop host call channel is not available';
  const params: Record<string, string> = { model, contents: request.contents };
  if (request.responseMimeType !== undefined && request.responseMimeType !== null) {
    params.response_mime_type = request.responseMimeType;
  }
  const text = await invoke<string>('invoke_gemini', { params });
  return { text: typeof text === 'string' ? text : '' };
}

async function viaProvider(model: string, request: AIRequest): Promise<AIResponse> {
  const key = getGeminiApiKey();
  if (!key || !key.startsWith(KEY_PREFIX)) throw new Error(API_KEY_NOT_CONFIGURED);
  const body: Record<string, unknown> = { contents: [{ parts: [{ text: request.contents }] }] };
  if (request.responseMimeType) body.generationConfig = { responseMimeType: request.responseMimeType };
  const response = await fetch(`${geminiApiBase()}/v1beta/models/${encodeURIComponent(model)}:generateContent`, {
    method: 'POST',
    // The key goes in a header, never in the address.
    headers: { 'Content-Type': 'application/json', 'x-goog-api-key': key },
    body: JSON.stringify(body),
  });
  const raw = await response.text();
  let data: any = null;
  try {
    data = raw ? JSON.parse(raw) : null;
  } catch {
    data = null;
  }
  if (!response.ok) {
    const message = typeof data?.error?.message === 'string' ? data.error.message : raw;
    throw Object.assign(new Error(`Gemini API error (${response.status}): ${message}`), {
      code: response.status,
      status: typeof data?.error?.status === 'string' ? data.error.status : response.status,
    });
  }
  const text = data?.candidates?.[0]?.content?.parts?.[0]?.text;
  return { text: typeof text === 'string' ? text.trim() : '' };
}

export async function generateAIContent(request: AIRequest): Promise<AIResponse> {
  const model = request.model || DEFAULT_AI_MODEL;
  return isDesktopApp() ? viaHost(model, request) : viaProvider(model, request);
}
