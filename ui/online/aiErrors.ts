// Classification of AI failures into the sentences shown to the user, and
// the retry policy built on it. Host errors arrive as plain text, so the
// tests are on words; provider-library errors also carry codes.

export interface AIErrorInfo {
  message: string;
  isRetryable: boolean;
  retryAfter?: number;
  userFriendlyMessage: string;
}

const OVERLOADED =
  "⚠️ Google AI service is temporarily overloaded. This is a temporary issue on Google's side, not your app. Please wait a few moments and try again. The service should be available shortly.";
const RATE_LIMITED =
  '⚠️ API rate limit reached. Please wait a moment before trying again. This usually resolves within a few seconds.';
const NO_KEY = '❌ API key not configured. Please add your Gemini API key in Settings > API Configuration.';
const NETWORK = '⚠️ Network connection issue. Please check your internet connection and try again.';

type Loose = {
  message?: unknown;
  code?: unknown;
  status?: unknown;
  error?: { code?: unknown; status?: unknown } | null;
  toString?: () => string;
};

function textOf(error: unknown): string {
  if (error === null || error === undefined) return 'Unknown error';
  const e = error as Loose;
  if (typeof e.message === 'string' && e.message) return e.message;
  const text = typeof e.toString === 'function' ? e.toString() : String(error);
  return text || 'Unknown error';
}

export function parseAIError(error: unknown): AIErrorInfo {
  const message = textOf(error);
  const e = (error ?? {}) as Loose;
  const inner = typeof e.error === 'object' && e.error !== null ? e.error : undefined;
  const code = e.code || inner?.code || e.status;
  const statusText = inner?.status || e.status;
  const has = (word: string) => message.includes(word);

  if (code === 503 || statusText === 'UNAVAILABLE' || has('overloaded') || has('503')) {
    return { message, isRetryable: true, retryAfter: 5, userFriendlyMessage: OVERLOADED };
  }
  if (code === 429 || has('rate limit') || has('quota')) {
    return { message, isRetryable: true, retryAfter: 10, userFriendlyMessage: RATE_LIMITED };
  }
  if (code === 401 || code === 403 || has('API key') || has('authentication') || has('API_KEY_NOT_CONFIGURED')) {
    return { message, isRetryable: false, userFriendlyMessage: NO_KEY };
  }
  if (has('network') || has('fetch') || has('connection')) {
    return { message, isRetryable: true, retryAfter: 3, userFriendlyMessage: NETWORK };
  }
  return {
    message,
    isRetryable: false,
    userFriendlyMessage: `❌ Analysis failed: ${message}. Please try again or contact support if the issue persists.`,
  };
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Runs `operation` up to maxRetries + 1 times, pausing baseDelay x 2^attempt
 * between attempts while the failure is of a retryable class. The last
 * failure is rethrown unchanged.
 */
export async function retryWithBackoff<T>(operation: () => Promise<T>, maxRetries = 3, baseDelay = 1000): Promise<T> {
  for (let attempt = 0; ; attempt++) {
    try {
      return await operation();
    } catch (error) {
      const info = parseAIError(error);
      if (!info.isRetryable || attempt >= maxRetries) throw error;
      const delay = baseDelay * 2 ** attempt;
      console.log(`⚠️ Retry attempt ${attempt + 1}/${maxRetries} after ${info.retryAfter ?? delay / 1000}s...`);
      await pause(delay);
    }
  }
}

/** retryWithBackoff, with the failure turned into the user's sentence. */
export async function executeAICallWithRetry<T>(operation: () => Promise<T>, retries = 2): Promise<T> {
  try {
    return await retryWithBackoff(operation, retries);
  } catch (error) {
    throw new Error(parseAIError(error).userFriendlyMessage);
  }
}
