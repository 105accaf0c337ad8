import type { ImportedRow, UploadedDataFile } from '../records/uploadedDataFile';

/** One message of an operator's SMS sheet; every field is trimmed text. */
export interface SmsRecord extends ImportedRow {
  Timestamp?: string;
  PrimaryUserInRecord?: string;
  OtherPartyOrServiceInRecord?: string;
  OriginalDirection?: string;
  /** Never empty: rows without content are not records. */
  Content: string;
  /** Derived from the direction, whatever the sheet holds under this name. */
  Initiator?: string;
  Recipient?: string;
}

export type SmsFile = UploadedDataFile<SmsRecord>;

export interface SmsFilterState {
  searchTerm: string;
  selectedFileIds: string[];
  filterByNumber: string;
  contentKeyword: string;
  dateFrom?: string;
  dateTo?: string;
  direction: string;
}

export const initialSmsFilterState = (): SmsFilterState => ({
  searchTerm: '',
  selectedFileIds: [],
  filterByNumber: '',
  contentKeyword: '',
  direction: '',
});
