// Every case-insensitive occurrence of a keyword marked in a message text.
// The keyword is taken literally, and the text stays text: the marks are
// React elements around plain strings, never markup.
import type { ReactNode } from 'react';

function occurrences(text: string, keyword: string): Array<[number, number]> {
  const out: Array<[number, number]> = [];
  const lower = text.toLowerCase();
  const key = keyword.toLowerCase();
  if (lower.length === text.length && key.length === keyword.length) {
    // Positions in the lower-cased text are positions in the text.
    for (let at = lower.indexOf(key); at >= 0; at = lower.indexOf(key, at + key.length)) out.push([at, at + key.length]);
    return out;
  }
  // Lower-casing changed a length (a few scripts do): match case-blind on the text itself.
  const escaped = keyword.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  for (const m of text.matchAll(new RegExp(escaped, 'giu'))) {
    if (m[0].length > 0) out.push([m.index!, m.index! + m[0].length]);
  }
  return out;
}

/** The text split around each occurrence (left to right, not overlapping), each occurrence in a <mark>. */
export function highlightKeyword(text: string, keyword: string): ReactNode {
  if (!text || !keyword) return text;
  const found = occurrences(text, keyword);
  if (found.length === 0) return text;
  const parts: ReactNode[] = [];
  let last = 0;
  for (let i = 0; i < found.length; i++) {
    const [start, end] = found[i];
    if (start > last) parts.push(text.slice(last, start));
    parts.push(<mark key={i}>{text.slice(start, end)}</mark>);
    last = end;
  }
  if (last < text.length) parts.push(text.slice(last));
  return parts;
}
