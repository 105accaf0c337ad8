// Asking the model for a JSON answer and reading it with a shape check of the
// caller's; what comes back is data to show as text, never markup.
import { generateAIContent } from './aiClient';
import { executeAICallWithRetry, parseAIError } from './aiErrors';
import { unwrapJsonFence } from './unwrapJsonFence';

/** An answer without the shape asked for; its message is the user's sentence. */
export class UnexpectedAnswerError extends Error {}

export type JsonAnswer<T> = { ok: true; value: T } | { ok: false; message: string };

/**
 * Sends `contents` asking for JSON, unwraps a fenced answer and hands it to
 * `check`, which throws `UnexpectedAnswerError` for a wrong shape. Failures
 * come back as the user's sentence.
 */
export async function askForJson<T>(
  contents: string,
  check: (value: unknown, answer: string) => T,
  generate: typeof generateAIContent = generateAIContent,
): Promise<JsonAnswer<T>> {
  let answer: string;
  try {
    const { text } = await executeAICallWithRetry(() =>
      generate({ model: 'gemini-2.5-flash', contents, responseMimeType: 'application/json' }),
    );
    answer = (text ?? '').trim();
  } catch (error) {
    // Already the user's sentence; classifying it again would wrap it twice.
    return { ok: false, message: error instanceof Error ? error.message : parseAIError(error).userFriendlyMessage };
  }
  try {
    return { ok: true, value: check(unwrapJsonFence(answer), answer) };
  } catch (error) {
    // The format message carries a piece of the answer; classifying it could
    // mistake the answer's own words for a failure class.
    if (error instanceof UnexpectedAnswerError) return { ok: false, message: error.message };
    return { ok: false, message: parseAIError(error).userFriendlyMessage };
  }
}

/** A supporting-data key as a label: "debitCount" -> "Debit Count". */
export function supportingLabel(key: string): string {
  const spaced = key.replace(/([A-Z])/g, ' $1').trim();
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}
