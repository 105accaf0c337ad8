import { parseDate } from '../base/dateUtils';
import type { ImportedRow } from '../records/uploadedDataFile';

export const CANONICAL_CDR_FIELDS = [
  'START_DTTIME',
  'PROVIDER_NAME',
  'APARTY',
  'BPARTY',
  'CALL_DURATION',
  'USAGE_TYPE',
  'NETWORK_TYPE',
  'MCCSTARTA',
  'MNCSTARTA',
  'LACSTARTA',
  'CISTARTA',
  'IMEI',
  'IMSI',
  'ADDRESS',
] as const;

export type CanonicalCdrField = (typeof CANONICAL_CDR_FIELDS)[number];

/**
 * One call or SMS event as imported. The 14 canonical fields are always texts
 * ("" when the file had none); every further column of the file is kept as a
 * text under its resolved name or header (for example DATA_KB).
 */
export type CdrRecord = ImportedRow &
  { [K in CanonicalCdrField]: string } & {
    latitude?: number;
    longitude?: number;
    /** "towerDB" when tower enrichment filled the address or a coordinate. */
    derivedLocationSource?: string;
    [extra: string]: unknown;
  };

function nonBlankText(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== '';
}

/** Only records that pass this are imported, filtered and analysed. */
export function isValidCDRRecord(record: Partial<Record<string, unknown>> | null | undefined): boolean {
  if (!record) return false;
  if (!nonBlankText(record.APARTY) && !nonBlankText(record.BPARTY)) return false;
  if (!nonBlankText(record.START_DTTIME)) return false;
  const when = parseDate(record.START_DTTIME);
  if (when == null || Number.isNaN(when.getTime())) return false;
  return nonBlankText(record.USAGE_TYPE);
}
