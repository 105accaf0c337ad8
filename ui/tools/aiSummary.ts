// A short plain-text AI summary through the one AI client, with the retry
// policy; a failure comes back as the user's sentence, never thrown.
import { DEFAULT_AI_MODEL, executeAICallWithRetry, generateAIContent, parseAIError } from '../online';

export type AiSummaryResult = { ok: true; text: string } | { ok: false; message: string };

/** A model sometimes fences even plain text: keep what is inside the fence. */
export function stripFence(text: string): string {
  const m = /^```[\w-]*\s*\n?([\s\S]*?)\n?```$/.exec(text);
  return (m ? m[1] : text).trim();
}

export async function requestAiSummary(prompt: string, generate: typeof generateAIContent = generateAIContent): Promise<AiSummaryResult> {
  try {
    const { text } = await executeAICallWithRetry(() => generate({ model: DEFAULT_AI_MODEL, contents: prompt }));
    const answer = stripFence((text ?? '').trim());
    return answer ? { ok: true, text: answer } : { ok: false, message: '❌ The AI service gave an empty answer. Please try again.' };
  } catch (error) {
    // Already the user's sentence; classifying it again would wrap it twice.
    return { ok: false, message: error instanceof Error ? error.message : parseAIError(error).userFriendlyMessage };
  }
}
