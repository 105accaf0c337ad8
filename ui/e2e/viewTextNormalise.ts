// What the view-text walk takes out of a view's text before keeping it: the
// marks of the run rather than of the case (today's date and the time of
// day, how long a step took, ids drawn at random), so that two runs over the
// same tree give the same lines.

/** Today's and yesterday's dates (a walk may pass midnight) in the forms the views write them. */
function datesOfNow(now: Date): string[] {
  const out: string[] = [];
  const months = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];
  for (const back of [0, 1]) {
    const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - back);
    const y = d.getFullYear();
    const m = d.getMonth() + 1;
    const day = d.getDate();
    const p = (n: number) => String(n).padStart(2, '0');
    const mon = months[m - 1];
    out.push(`${y}-${p(m)}-${p(day)}`, `${p(day)}/${p(m)}/${y}`, `${p(m)}/${p(day)}/${y}`, `${m}/${day}/${y}`, `${day}/${m}/${y}`,
      `${p(day)}-${p(m)}-${y}`, `${y}${p(m)}${p(day)}`, `${mon.slice(0, 3)} ${day}, ${y}`, `${mon} ${day}, ${y}`, `${day} ${mon.slice(0, 3)} ${y}`,
      `${day} ${mon} ${y}`, `${p(day)} ${mon.slice(0, 3)} ${y}`);
  }
  return out;
}

const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
const NOW = new RegExp(datesOfNow(new Date()).sort((a, b) => b.length - a.length).map(escape).join('|'), 'g');

const RULES: Array<[RegExp, string]> = [
  // A date of today, with the time of day after it.
  [new RegExp(`(${NOW.source})(?:[ T,]+\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?(?:\\s?[AaPp][Mm])?(?:Z|[+-]\\d{2}:?\\d{2})?)?`, 'g'), '<today>'],
  // The time of day a view was worked out or refreshed.
  [/\b(Last updated|Updated|Generated|Refreshed|Created|Saved|Loaded|Analy[sz]ed)( at| on)?(:)? \d{1,2}:\d{2}(:\d{2})?( ?[AaPp][Mm])?/g, '$1$2$3 <time>'],
  // Random ids (uuids, long base-36 tails).
  [/\b[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\b/gi, '<id>'],
];

/** The lines of a view's text as kept: normalised, trailing blanks and empty lines dropped. */
export function normaliseViewText(text: string): string[] {
  let t = text.replace(/\r\n?/g, '\n').replace(/\u00a0/g, ' ');
  for (const [re, to] of RULES) t = t.replace(re, to);
  return t.split('\n').map((l) => l.replace(/[ \t]+$/, '')).filter((l) => l.trim() !== '');
}
