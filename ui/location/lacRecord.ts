import type { ImportedRow, UploadedDataFile } from '../records/uploadedDataFile';

/**
 * One network event of a LAC/cell dump. Fields other than the imported-row
 * keys are absent when the file's cell was blank or "n/a".
 */
export interface LacRecord extends ImportedRow {
  DATE_TIME?: string;
  MSISDN?: string;
  OTHER_PARTY_NUMBER?: string;
  USAGE_TYPE?: string;
  CALL_DURATION?: number;
  LAC?: string;
  CELL_ID?: string;
  IMEI?: string;
  ADDRESS?: string;
  DATA_KB?: string;
  latitude?: number;
  longitude?: number;
  /** "towerDB" when tower enrichment filled the address or a coordinate. */
  derivedLocationSource?: string;
  /** Columns the LAC fields do not know, under their own titles. */
  [column: string]: string | number | undefined;
}

export type LacFile = UploadedDataFile<LacRecord>;

export interface LacFilterState {
  searchTerm: string;
  selectedFileIds: string[];
  /** yyyy-mm-dd, local calendar day, inclusive. */
  dateFrom?: string;
  dateTo?: string;
  usageTypes?: string[];
  lac?: string;
  cellId?: string;
}

export const initialLacFilterState: LacFilterState = { searchTerm: '', selectedFileIds: [] };

export interface LacDateRange {
  min: string;
  max: string;
}
