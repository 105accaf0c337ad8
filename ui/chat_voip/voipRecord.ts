// The records of a loaded IP-telephony call log and the VoIP store's filter.
import type { ImportedRow, UploadedDataFile } from '../records/uploadedDataFile';

export interface VoipRecord extends ImportedRow {
  /** ISO 8601 UTC text when the cell was read as a time, else the cell's text; absent for an empty cell. */
  timestamp?: string;
  sourcePhoneNumber: string;
  destinationPhoneNumber: string;
  direction: 'Outgoing' | 'Incoming' | 'Unknown';
  /** The direction cell's words when they name no party ("Missed call"): the call's status, the destination left empty. */
  status?: string;
  /** Service label in brackets after the number ("WhatsApp", "IMO"), else "Unknown". */
  callType: string;
  ipAddress?: string;
  /** Minutes; absent when the row had no duration cell (counted as 0 everywhere). */
  durationMinutes?: number;
}

export type VoipFile = UploadedDataFile<VoipRecord>;

export interface VoipFilterState {
  searchTerm: string;
  selectedFileIds: string[];
  dateFrom?: string;
  dateTo?: string;
  minDuration?: number;
  maxDuration?: number;
}

export const initialVoipFilterState = (): VoipFilterState => ({ searchTerm: '', selectedFileIds: [] });
