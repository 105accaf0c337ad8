// One table of the texts the record columns name by id (party numbers, usage
// types, LACs and cells), shared by every file and list of the store, so a
// list made of several files needs no second table and a worker can be sent
// ids alone. The table only grows: a text keeps its id for the session, so
// columns read at different times agree (the distinct texts of a case are
// far fewer than its records). Id 0 is the empty text; no worker is sent the
// table whole, so it keeps no code units.
import { TextTable } from '../base/textTable';

/** The texts of the CDR store's columns. */
export const cdrTexts = new TextTable({ blankFirst: true, codes: false });

/** A field value as the column reads it: the text itself, "" for none. */
export const fieldText = (v: unknown): string => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));
