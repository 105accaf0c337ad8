// Models asked for JSON often wrap it in a Markdown code fence anyway.
const FENCE = /^```\w*\s*\n?([\s\S]*?)\n?\s*```$/;

/** Parses an AI answer as JSON, after removing a code fence around the whole answer. */
export function unwrapJsonFence(answer: string): unknown {
  let text = answer.trim();
  const fenced = FENCE.exec(text);
  if (fenced && fenced[1]) text = fenced[1].trim();
  return JSON.parse(text);
}
