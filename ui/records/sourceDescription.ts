// What a source of records holds, told once: each field with the header
// spellings operators use for it, what kind of value it is, the title the
// grid shows, whether the grid and the global search read it, and how much
// it says about which source a sheet is. The header resolver of every import,
// the panels' file-kind check, the grids' columns and the search fields are
// all read from a source's description; no source keeps a second table.
// No React here.
import { cellToText } from './readSpreadsheet';
import type { HeaderMatch } from './headerMapping';

export type FieldKind = 'text' | 'identifier' | 'number' | 'amount' | 'time' | 'date' | 'duration';

export interface FieldDescription<F extends string = string> {
  field: F;
  /** Header spellings, matched as the whole title or (from 3 characters) contained in it; order breaks ties. */
  spellings: readonly string[];
  /** Spellings matched only as the whole title: too common a phrase to be looked for inside other titles. */
  titles?: readonly string[];
  /**
   * Whole titles that hold a spelling of this field yet name something else
   * ("Text Format" is a message's encoding, not its text): they name no field
   * of the source, so the column is kept under its own title.
   */
  notTitles?: readonly string[];
  kind: FieldKind;
  /** The column title of the grid. */
  title: string;
  /** The operator's own title when it differs from the grid's (the header a sheet without one is read under). */
  header?: string;
  /** Whether the source's grid shows the field. */
  grid: boolean;
  /** Whether the global search looks into the field. */
  search: boolean;
  /** What a title of this field says about the source of a sheet (0: nothing). */
  weight: number;
}

export interface SourceDescription<F extends string = string> {
  /** The record fields, table order. */
  fields: readonly FieldDescription<F>[];
  /** The file-kind check takes a header row only when each group has one of its fields among the titles. */
  requires: ReadonlyArray<readonly F[]>;
  /** The grid's leading columns in this order, when it is not the table order of the grid fields. */
  gridOrder?: readonly F[];
}

/** A fuzzy (containment) match needs a spelling at least this long, squeezed: "ci" is no part of "Official". */
export const MIN_CONTAINED_SPELLING = 3;

/**
 * A header text as every comparison takes it: Unicode NFC (so both ways of
 * writing a Bengali letter such as য় compare equal), case folded, trimmed.
 */
export function foldHeader(text: string): string {
  return text.normalize('NFC').toLowerCase().normalize('NFC').trim();
}

/** Blanks and the separators operators put into titles: the importers' separator folding. */
export const SEPARATORS = /[\s._()-]+/g;

/** A folded header without its blanks and separators. */
export function squeezeFolded(folded: string): string {
  return folded.replace(SEPARATORS, '');
}

/** A header cell's folded and squeezed text ("" for an empty cell). */
export function squeezedTitle(header: unknown): string {
  return squeezeFolded(foldHeader(header == null ? '' : cellToText(header)));
}

export interface DescribedResolver<F extends string> {
  match: (header: unknown) => HeaderMatch<F> | null;
  /** The spellings (not the whole-title ones), table order. */
  keys: readonly string[];
}

export interface ResolverOptions<F extends string> {
  /** Exact names tried before the spellings (the CDR's canonical names). */
  fixed?: ReadonlyMap<string, F>;
  /** Order of the containment step: longest spelling first (the default), or table order. */
  containment?: 'longest' | 'table';
  /** A rule tried before the containment step; undefined lets the step run. */
  beforeContained?: (folded: string) => HeaderMatch<F> | null | undefined;
}

/**
 * The one header resolver: the folded header, then its squeezed form, as a
 * spelling; then the first spelling of at least MIN_CONTAINED_SPELLING
 * characters contained in either (longest first, equal lengths in table
 * order).
 */
export function describedResolver<F extends string>(desc: SourceDescription<F>, options: ResolverOptions<F> = {}): DescribedResolver<F> {
  // Maps, not plain objects: a header such as "constructor" must find nothing.
  const lookup = new Map<string, F>();
  const put = (key: string, field: F) => {
    if (key !== '' && !lookup.has(key)) lookup.set(key, field);
  };
  const keys: string[] = [];
  const contained: Array<{ key: string; field: F }> = [];
  const unclaimed = new Set<string>();
  for (const f of desc.fields) {
    for (const s of f.notTitles ?? []) {
      unclaimed.add(foldHeader(s));
      unclaimed.add(squeezeFolded(foldHeader(s)));
    }
    for (const s of f.spellings) {
      keys.push(s);
      const folded = foldHeader(s);
      put(folded, f.field);
      const sq = squeezeFolded(folded);
      put(sq, f.field);
      if (sq.length >= MIN_CONTAINED_SPELLING) contained.push({ key: sq, field: f.field });
    }
    for (const s of f.titles ?? []) {
      put(foldHeader(s), f.field);
      put(squeezeFolded(foldHeader(s)), f.field);
    }
  }
  // Array.prototype.sort is stable: equal lengths keep table order.
  if (options.containment !== 'table') contained.sort((x, y) => y.key.length - x.key.length);
  const match = (header: unknown): HeaderMatch<F> | null => {
    const a = foldHeader(header == null ? '' : cellToText(header));
    if (a === '') return null;
    const s = squeezeFolded(a);
    const direct = options.fixed?.get(a) ?? lookup.get(a) ?? lookup.get(s);
    if (direct !== undefined) return { field: direct, exact: true };
    if (unclaimed.has(a) || unclaimed.has(s)) return null;
    const before = options.beforeContained?.(a);
    if (before !== undefined) return before;
    for (const k of contained) if (a.includes(k.key) || s.includes(k.key)) return { field: k.field, exact: false };
    return null;
  };
  return { match, keys };
}

/** The fields of a description of one kind (the time fields, the amounts, ...). */
export function fieldsOfKind<F extends string>(desc: SourceDescription<F>, ...kinds: FieldKind[]): F[] {
  return desc.fields.filter((f) => kinds.includes(f.kind)).map((f) => f.field);
}

/** The fields the grid shows, table order. */
export function gridFields<F extends string>(desc: SourceDescription<F>): F[] {
  return desc.fields.filter((f) => f.grid).map((f) => f.field);
}

/** The grid's leading columns, in the grid's order. */
export function gridOrder<F extends string>(desc: SourceDescription<F>): F[] {
  return desc.gridOrder ? [...desc.gridOrder] : gridFields(desc);
}

/** The fields the global search looks into, table order. */
export function searchFields<F extends string>(desc: SourceDescription<F>): F[] {
  return desc.fields.filter((f) => f.search).map((f) => f.field);
}

/** The grid title of a field; the field itself when the description does not hold it. */
export function fieldTitle<F extends string>(desc: SourceDescription<F>, field: string): string {
  return desc.fields.find((f) => f.field === field)?.title ?? field;
}

/** The operator's own header row of a source: each field's header, else its grid title. */
export function operatorHeaders(desc: SourceDescription): string[] {
  return desc.fields.map((f) => f.header ?? f.title);
}

/** Every spelling of a field, the whole-title ones included. */
export function allSpellings(f: FieldDescription): string[] {
  return [...f.spellings, ...(f.titles ?? [])];
}
