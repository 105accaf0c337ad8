// One table of the texts the record columns name by id (party numbers, usage
// types, LACs and cells), shared by every file and list of the store, so a
// list made of several files needs no second table and a worker can be sent
// ids alone. The table only grows: a text keeps its id for the session, so
// columns read at different times agree (the distinct texts of a case are
// far fewer than its records).
export class TextIds {
  /** Id 0 is the empty text. */
  readonly texts: string[] = [''];
  private readonly idOf = new Map<string, number>([['', 0]]);

  id(text: string): number {
    let id = this.idOf.get(text);
    if (id === undefined) {
      id = this.texts.length;
      this.idOf.set(text, id);
      this.texts.push(text);
    }
    return id;
  }

  /** The id of a text already in the table, -1 for one that is not. */
  find(text: string): number {
    return this.idOf.get(text) ?? -1;
  }

  get size(): number {
    return this.texts.length;
  }
}

/** The texts of the CDR store's columns. */
export const cdrTexts = new TextIds();

/** A field value as the column reads it: the text itself, "" for none. */
export const fieldText = (v: unknown): string => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));
