import type { ImportedRow, UploadedDataFile } from '../records/uploadedDataFile';

/**
 * One row of an operator's IPDR sheet. Fields whose cell was blank or "n/a"
 * are absent; columns without a field stay under the key the import made.
 */
export interface IpdrRecord extends ImportedRow {
  publicIP?: string;
  publicPort?: number;
  natBeginTime?: string;
  natEndTime?: string;
  startTime?: string;
  endTime?: string;
  imsi?: string;
  msisdn?: string;
  imeisv?: string;
  msIP?: string;
  msPort?: number;
  serverIP?: string;
  serverPort?: number;
  cgi?: string;
  sai?: string;
  ecgi?: string;
  uplinkTrafficByte?: number;
  downlinkTrafficByte?: number;
  categoryType?: string;
  applicationType?: string;
  url?: string;
  [extra: string]: string | number | undefined;
}

export type IpdrFile = UploadedDataFile<IpdrRecord>;

export interface IpdrFilterState {
  searchTerm: string;
  selectedFileIds: string[];
  dateFrom?: string;
  dateTo?: string;
  serverIPs?: string[];
  applicationTypes?: string[];
}

export const initialIpdrFilterState = (): IpdrFilterState => ({ searchTerm: '', selectedFileIds: [] });

export const IPDR_BYTE_FIELDS = ['uplinkTrafficByte', 'downlinkTrafficByte'] as const;
