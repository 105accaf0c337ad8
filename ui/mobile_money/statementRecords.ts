// Records of the three mobile-money statements and the statement stores' filter.
import type { ImportedRow } from '../records/uploadedDataFile';

export interface NagadRecord extends ImportedRow {
  si?: string;
  TXN_DATE_TIME?: string;
  TXN_ID: string;
  TXN_TYPE?: string;
  STATEMENT_FOR_ACC?: string;
  TXN_WITH_ACC?: string;
  CHANNEL?: string;
  REFERENCE?: string;
  /** "CREDIT", "DEBIT", or the cell's upper-case text when it is neither. */
  TXN_TYPE_DR_CR?: string;
  TXN_AMT?: number;
  AVAILABLE_BLC_AFTER_TXN?: number;
  STATUS?: string;
}

export type BkashDirection = 'DEBIT' | 'CREDIT' | 'OTHER';

export interface BkashRecord extends ImportedRow {
  sl?: string;
  trxId?: string;
  transactionDate?: string;
  trxType?: string;
  sender?: string;
  receiver?: string;
  receiverName?: string;
  reference?: string;
  transactedAmount: number;
  fee?: number;
  balance?: number;
  transactionDirection?: BkashDirection;
}

/** No Roket parser exists yet: consumers read the Nagad names first, then the fallbacks. */
export interface RoketRecord extends ImportedRow {
  [key: string]: unknown;
}

export interface StatementFilterState {
  searchTerm: string;
  selectedFileIds: string[];
  dateFrom?: string;
  dateTo?: string;
  txnTypes?: string[];
  channels?: string[];
  drCrTypes?: string[];
  minTxnAmount?: number | null;
  maxTxnAmount?: number | null;
}

export const initialNagadFilterState = (): StatementFilterState => ({
  searchTerm: '', selectedFileIds: [], txnTypes: [], channels: [], drCrTypes: [], minTxnAmount: null, maxTxnAmount: null,
});
export const initialBkashFilterState = (): StatementFilterState => ({
  searchTerm: '', selectedFileIds: [], txnTypes: [], drCrTypes: [], minTxnAmount: null, maxTxnAmount: null,
});
export const initialRoketFilterState = (): StatementFilterState => ({ searchTerm: '', selectedFileIds: [] });

export interface StatementDateRange {
  min: string;
  max: string;
}
