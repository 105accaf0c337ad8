// The cells of a CDR row without titles: a time, two party numbers and a
// usage type. Used before a sheet's columns are read in the operator layout,
// so a workbook of another source is never taken for CDRs by position.
import { isPartyNumberText, isReadableTimeCell, rowTexts } from '../records/rowShapes';
import { isCallUsage, isSMSUsage } from '../records/usageTypes';

const DATA_USAGE = /^(GPRS|DATA|MMS|USSD|VOLTE|LTE|4G DATA)$/i;

/** An operator's usage-type text (MOC, MTC, SMSMO, SMSMT, GPRS and their spellings). */
export function isUsageTypeText(text: string): boolean {
  if (text === '' || text.length > 24 || /\d{3,}/.test(text)) return false;
  return isCallUsage(text) || isSMSUsage(text) || DATA_USAGE.test(text);
}

/** Anywhere in the row: a readable time, two party numbers and a usage type. */
export function hasCdrShape(row: ArrayLike<unknown>): boolean {
  const texts = rowTexts(row);
  if (texts.filter(isPartyNumberText).length < 2) return false;
  if (!texts.some(isUsageTypeText)) return false;
  for (let j = 0; j < row.length; j++) if (isReadableTimeCell(row[j])) return true;
  return false;
}

/** In the operator layout's places: time first, the parties third and fourth, the usage type sixth. */
export function hasCdrLayoutShape(row: ArrayLike<unknown>): boolean {
  const t = rowTexts(row);
  return isReadableTimeCell(row[0]) && isPartyNumberText(t[2] ?? '') && isPartyNumberText(t[3] ?? '') && isUsageTypeText(t[5] ?? '');
}
