// The record of a file whose columns are canonical fields only, made whole
// in one literal, and its placed copy made the same way: a literal of known
// keys is several times faster to make than a copy of a record's keys one by
// one, which a million records placed on towers feel. The records arrays the
// importer made of such records alone are marked, so placement knows their
// keys without reading them.
import type { CdrRecord } from './cdrRecord';
import type { TowerRecord } from '../towers/towerDatabase';

/** The canonical fields and the row's identity, in the order the importer stamps them. */
export function newWholeRecord(fileId: string, fileName: string): CdrRecord {
  return {
    START_DTTIME: '', PROVIDER_NAME: '', APARTY: '', BPARTY: '', CALL_DURATION: '', USAGE_TYPE: '', NETWORK_TYPE: '',
    MCCSTARTA: '', MNCSTARTA: '', LACSTARTA: '', CISTARTA: '', IMEI: '', IMSI: '', ADDRESS: '',
    id: '', sourceFileId: fileId, fileName, rowIndex: 0,
  } as CdrRecord;
}

const wholeArrays = new WeakSet<readonly CdrRecord[]>();

/** Marks an array holding records of `newWholeRecord` alone (each field set once, no key added). */
export function markWholeRecords(records: readonly CdrRecord[]): void {
  wholeArrays.add(records);
}

/** Whether every record of the array is one of `newWholeRecord`. */
export function holdsWholeRecords(records: readonly CdrRecord[]): boolean {
  return wholeArrays.has(records);
}

/**
 * The placed copy of a record of `newWholeRecord` (which has no coordinates):
 * the keys and values the general copy gives (its own keys in order, then
 * the coordinates when the tower has a fix, then the source mark).
 */
export function placedWholeRecord(r: CdrRecord, address: string, tower: TowerRecord, fix: boolean): CdrRecord {
  return fix
    ? {
        START_DTTIME: r.START_DTTIME, PROVIDER_NAME: r.PROVIDER_NAME, APARTY: r.APARTY, BPARTY: r.BPARTY, CALL_DURATION: r.CALL_DURATION,
        USAGE_TYPE: r.USAGE_TYPE, NETWORK_TYPE: r.NETWORK_TYPE, MCCSTARTA: r.MCCSTARTA, MNCSTARTA: r.MNCSTARTA, LACSTARTA: r.LACSTARTA,
        CISTARTA: r.CISTARTA, IMEI: r.IMEI, IMSI: r.IMSI, ADDRESS: address, id: r.id, sourceFileId: r.sourceFileId, fileName: r.fileName,
        rowIndex: r.rowIndex, latitude: tower.latitude, longitude: tower.longitude, derivedLocationSource: 'towerDB',
      }
    : {
        START_DTTIME: r.START_DTTIME, PROVIDER_NAME: r.PROVIDER_NAME, APARTY: r.APARTY, BPARTY: r.BPARTY, CALL_DURATION: r.CALL_DURATION,
        USAGE_TYPE: r.USAGE_TYPE, NETWORK_TYPE: r.NETWORK_TYPE, MCCSTARTA: r.MCCSTARTA, MNCSTARTA: r.MNCSTARTA, LACSTARTA: r.LACSTARTA,
        CISTARTA: r.CISTARTA, IMEI: r.IMEI, IMSI: r.IMSI, ADDRESS: address, id: r.id, sourceFileId: r.sourceFileId, fileName: r.fileName,
        rowIndex: r.rowIndex, derivedLocationSource: 'towerDB',
      };
}
