// The records of a loaded WhatsApp chat export. The chat parser makes the
// messages, the WhatsApp panel makes the file, the CDR store keeps the list.

export interface WhatsAppMessage {
  /** New UUID (version 4). */
  id: string;
  /**
   * ISO 8601 UTC text when the export's date and time were read as a time;
   * otherwise the date and time text as written; absent for text that came
   * before the first message line.
   */
  timestamp?: string;
  /** Sender's name as written, trimmed; "Unknown" before the first message line. */
  sender: string;
  /** Message text; continuation lines joined with line breaks. */
  text: string;
}

export interface WhatsAppFile {
  id: string;
  /** Name of the dropped file. */
  name: string;
  /** "WhatsApp <k>", k the file's 1-based position in its drop. */
  sourceName: string;
  /** Messages in export order; empty for a dropped file that is not ".txt". */
  messages: WhatsAppMessage[];
  /** Always empty: a chat has no columns. */
  headers: string[];
  /** The whole text of a ".txt" export; absent otherwise. */
  rawText?: string;
  /** How the export's slashed dates were read (31/12/2024 is day first); absent without such dates. */
  dateOrder?: 'day-first' | 'month-first';
}
