// Inter-CDR links: the numbers that appear in more than one selected file,
// with what each file says about them.
import type { CdrRecord } from '../../cdrRecord';
import { recordValidity, type CdrFile } from '../../cdrFilters';
import { runToEnd, type Steps } from '../../../base/slicedWork';
import { text, byText, STEP } from './shared';
import type { InterCdrLinkFile, CommonNumberDetail, InterCdrLink } from '../../analytics/interCdrLinks';
export type { InterCdrLinkFile, CommonNumberDetail, InterCdrLink };

interface FileCounts {
  fileIndex: number;
  a: number;
  b: number;
}

export function computeInterCdrLinks(files: readonly CdrFile[], filtered: readonly CdrRecord[]): InterCdrLink[] {
  return runToEnd(interCdrLinkSteps(files, filtered));
}

/** Work between two turns of a sliced run. */

/** The inter-CDR links as steps that yield a progress fraction now and then. */
export function* interCdrLinkSteps(files: readonly CdrFile[], filtered: readonly CdrRecord[]): Steps<InterCdrLink[]> {
  const k = files.length;
  const work = files.reduce((s, f) => s + f.records.length, 0) * 2 + filtered.length * 2 + 1;
  let done = 0;
  if (k === 0) return [];
  const fileIndexById = new Map<string, number>();
  files.forEach((f, i) => fileIndexById.set(f.id, i));

  // Occurrences of each number per file over the stored (unfiltered) valid records.
  const occurrences = new Map<string, FileCounts[]>();
  const count = (num: string, fileIndex: number, side: 'a' | 'b') => {
    let list = occurrences.get(num);
    if (!list) {
      list = [];
      occurrences.set(num, list);
    }
    let entry = list.length > 0 && list[list.length - 1].fileIndex === fileIndex ? list[list.length - 1] : undefined;
    if (!entry) {
      entry = list.find((e) => e.fileIndex === fileIndex);
      if (!entry) {
        entry = { fileIndex, a: 0, b: 0 };
        list.push(entry);
      }
    }
    entry[side]++;
  };
  for (let fi = 0; fi < files.length; fi++) {
    const f = files[fi];
    const valid = recordValidity(f.records);
    for (let i = 0; i < f.records.length; i++) {
      if ((++done & (STEP - 1)) === 0) yield done / work;
      if (!valid[i]) continue;
      const r = f.records[i];
      if (text(r.APARTY).trim() !== '') count(r.APARTY, fi, 'a');
      if (text(r.BPARTY).trim() !== '') count(r.BPARTY, fi, 'b');
    }
  }

  const inFiltered = new Set<string>();
  for (const r of filtered) {
    if ((++done & (STEP - 1)) === 0) yield done / work;
    if (text(r.APARTY).trim() !== '') inFiltered.add(r.APARTY);
    if (text(r.BPARTY).trim() !== '') inFiltered.add(r.BPARTY);
  }

  const common = new Set<string>();
  const other = new Set<string>();
  for (const [num, list] of occurrences) {
    if (!inFiltered.has(num)) continue;
    if (list.length === k) common.add(num);
    else if (list.length > 1 || (list[0].a > 0 && list[0].b > 0)) other.add(num);
  }

  // Records of the listed numbers: stored records for common numbers, filtered ones for the others.
  const commonRecords = new Map<string, CdrRecord[][]>();
  for (const num of common) commonRecords.set(num, files.map(() => []));
  if (common.size > 0) {
    for (let fi = 0; fi < files.length; fi++) {
      const f = files[fi];
      const valid = recordValidity(f.records);
      for (let i = 0; i < f.records.length; i++) {
        if ((++done & (STEP - 1)) === 0) yield done / work;
        if (!valid[i]) continue;
        const r = f.records[i];
        const a = commonRecords.get(r.APARTY);
        if (a) a[fi].push(r);
        if (r.BPARTY !== r.APARTY) commonRecords.get(r.BPARTY)?.[fi].push(r);
      }
    }
  }
  const otherRecords = new Map<string, Map<number, CdrRecord[]>>();
  if (other.size > 0) {
    const add = (num: string, fi: number, r: CdrRecord) => {
      if (!other.has(num)) return;
      let perFile = otherRecords.get(num);
      if (!perFile) {
        perFile = new Map();
        otherRecords.set(num, perFile);
      }
      let list = perFile.get(fi);
      if (!list) {
        list = [];
        perFile.set(fi, list);
      }
      list.push(r);
    };
    for (const r of filtered) {
      if ((++done & (STEP - 1)) === 0) yield done / work;
      const fi = fileIndexById.get(r.sourceFileId);
      if (fi === undefined) continue;
      add(r.APARTY, fi, r);
      if (r.BPARTY !== r.APARTY) add(r.BPARTY, fi, r);
    }
  }

  const out: InterCdrLink[] = [];
  let emitted = 0;
  for (const [num, list] of occurrences) {
    if ((++emitted & 1023) === 0) yield Math.min(0.99, done / work);
    const isCommon = common.has(num);
    if (!isCommon && !other.has(num)) continue;
    const total = list.reduce((s, e) => s + e.a + e.b, 0);
    const fileEntry = (e: FileCounts, records: CdrRecord[]): InterCdrLinkFile => {
      const f = files[e.fileIndex];
      return {
        fileId: f.id, fileName: f.name, sourceName: f.sourceName, asAPartyCount: e.a, asBPartyCount: e.b, records,
      };
    };
    if (isCommon) {
      const recs = commonRecords.get(num)!;
      const byFile = new Map(list.map((e) => [e.fileIndex, e]));
      const entries = files.map((_, fi) => fileEntry(byFile.get(fi)!, recs[fi]));
      out.push({
        number: num,
        files: entries,
        totalOccurrences: total,
        isCommonAcrossAllSelectedFiles: true,
        commonNumberDetails: files.map((f, fi) => commonDetail(f, num, recs[fi])),
      });
    } else {
      const perFile = otherRecords.get(num);
      const entries: InterCdrLinkFile[] = [];
      for (const e of list) {
        const recs = perFile?.get(e.fileIndex);
        if (recs && recs.length > 0) entries.push(fileEntry(e, recs));
      }
      if (entries.length === 0) continue;
      out.push({ number: num, files: entries, totalOccurrences: total, isCommonAcrossAllSelectedFiles: false });
    }
  }
  // Stable: equal keys keep the order of first occurrence.
  out.sort(
    (x, y) =>
      Number(y.isCommonAcrossAllSelectedFiles) - Number(x.isCommonAcrossAllSelectedFiles) ||
      y.totalOccurrences - x.totalOccurrences,
  );
  return out;
}

function commonDetail(f: CdrFile, num: string, records: CdrRecord[]): CommonNumberDetail {
  const contacted = new Set<string>();
  const calling = new Set<string>();
  const lacs = new Set<string>();
  const cells = new Set<string>();
  const imeis = new Set<string>();
  const addresses = new Set<string>();
  const addNonEmpty = (s: Set<string>, v: unknown) => {
    const t = text(v);
    if (t.trim() !== '') s.add(t);
  };
  for (const r of records) {
    if (r.APARTY === num) addNonEmpty(contacted, r.BPARTY);
    if (r.BPARTY === num) addNonEmpty(calling, r.APARTY);
    addNonEmpty(lacs, r.LACSTARTA);
    addNonEmpty(cells, r.CISTARTA);
    addNonEmpty(imeis, r.IMEI);
    addNonEmpty(addresses, r.ADDRESS);
  }
  const sorted = (s: Set<string>) => [...s].sort(byText);
  return {
    fileId: f.id,
    fileName: f.name,
    sourceName: f.sourceName,
    contactedBParties: sorted(contacted),
    callingAParties: sorted(calling),
    associatedLACs: sorted(lacs),
    associatedCellIds: sorted(cells),
    associatedIMEIs: sorted(imeis),
    associatedAddresses: sorted(addresses),
    recordCountInFile: records.length,
  };
}
