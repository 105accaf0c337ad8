export type ClassPart = string | false | null | undefined | 0;

/** Joins the non-empty class names with one blank. */
export function classNames(...parts: ClassPart[]): string {
  let out = '';
  for (const p of parts) {
    if (!p) continue;
    out = out ? out + ' ' + p : p;
  }
  return out;
}
