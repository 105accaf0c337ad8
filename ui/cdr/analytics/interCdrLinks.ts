// Inter-CDR links: the numbers that appear in more than one selected file,
// with what each file says about them.
import type { CdrRecord } from '../cdrRecord';
import type { CdrFile } from '../cdrFilters';
import { recordColumns } from '../recordColumns';
import { cdrTexts } from '../textIds';
import { fieldReader } from '../towerEnrichment';
import { runToEnd, type Steps } from '../../base/slicedWork';
import { timesOfFiltered } from '../cdrFilters';
import { TextTable } from '../../base/textTable';
import { text, byText, STEP, textColumnsSteps, indexedOf, within } from './shared';

export interface InterCdrLinkFile {
  fileId: string;
  fileName: string;
  sourceName: string;
  asAPartyCount: number;
  asBPartyCount: number;
  records: CdrRecord[];
}

export interface CommonNumberDetail {
  fileId: string;
  fileName: string;
  sourceName: string;
  contactedBParties: string[];
  callingAParties: string[];
  associatedLACs: string[];
  associatedCellIds: string[];
  associatedIMEIs: string[];
  associatedAddresses: string[];
  recordCountInFile: number;
}

export interface InterCdrLink {
  number: string;
  files: InterCdrLinkFile[];
  totalOccurrences: number;
  isCommonAcrossAllSelectedFiles: boolean;
  commonNumberDetails?: CommonNumberDetail[];
}

export function computeInterCdrLinks(files: readonly CdrFile[], filtered: readonly CdrRecord[]): InterCdrLink[] {
  return runToEnd(interCdrLinkSteps(files, filtered));
}

/**
 * A stored file's numbers, kept while its records stay the same (a filter
 * change reads them again): the A and B party of every valid record as
 * numbers of the file (-1 when blank), numbered in order of first
 * occurrence, with each number's A and B counts.
 */
interface FileNumbers {
  valid: Uint8Array;
  names: string[];
  a: Int32Array;
  b: Int32Array;
  aCount: Int32Array;
  bCount: Int32Array;
  /** Texts of further fields as ids of `details` (built when a number common to all files needs them). */
  details?: FileDetails;
}

interface FileDetails {
  texts: TextTable;
  aText: Int32Array;
  bText: Int32Array;
  lac: Int32Array;
  ci: Int32Array;
  imei: Int32Array;
  address: Int32Array;
  /** Marks of texts already met, per detail list (six a text). */
  seen: Int32Array;
  marks: number;
}

const fileNumbers = new WeakMap<readonly CdrRecord[], FileNumbers>();

function* fileNumberSteps(f: CdrFile, count: () => Steps<void>): Steps<FileNumbers> {
  const columns = recordColumns(f.records);
  const valid = columns.valid;
  const hit = fileNumbers.get(f.records);
  if (hit && hit.valid === valid) return hit;
  // The parties as the store read them at import (ids of its text table), numbered here per file.
  const { aParty, bParty } = columns;
  const n = f.records.length;
  const names: string[] = [];
  const a = new Int32Array(n).fill(-1);
  const b = new Int32Array(n).fill(-1);
  const aCounts: number[] = [];
  const bCounts: number[] = [];
  // Per text id of the store: the number's id here, -1 not met yet, -2 a blank text.
  let local = new Int32Array(cdrTexts.count).fill(-1);
  const idOf = (g: number) => {
    if (g >= local.length) {
      const grown = new Int32Array(cdrTexts.count).fill(-1);
      grown.set(local);
      local = grown;
    }
    let id = local[g];
    if (id === -1) {
      const v = cdrTexts.texts[g];
      if (v.trim() === '') id = -2;
      else {
        id = names.length;
        names.push(v);
        aCounts.push(0);
        bCounts.push(0);
      }
      local[g] = id;
    }
    return id;
  };
  for (let i = 0; i < n; i++) {
    if ((i & (STEP - 1)) === 0 && i > 0) yield* count();
    if (!valid[i]) continue;
    const ai = idOf(aParty[i]);
    if (ai >= 0) {
      a[i] = ai;
      aCounts[ai]++;
    }
    const bi = idOf(bParty[i]);
    if (bi >= 0) {
      b[i] = bi;
      bCounts[bi]++;
    }
  }
  const made: FileNumbers = { valid, names, a, b, aCount: Int32Array.from(aCounts), bCount: Int32Array.from(bCounts) };
  fileNumbers.set(f.records, made);
  return made;
}

function* fileDetailSteps(f: CdrFile, numbers: FileNumbers, at: number): Steps<FileDetails> {
  if (numbers.details) return numbers.details;
  const texts = new TextTable({ codes: false });
  const c = yield* within(textColumnsSteps(f.records, ['APARTY', 'BPARTY', 'LACSTARTA', 'CISTARTA', 'IMEI', 'ADDRESS'], texts), at, at);
  const details: FileDetails = {
    texts, aText: c.APARTY, bText: c.BPARTY, lac: c.LACSTARTA, ci: c.CISTARTA, imei: c.IMEI, address: c.ADDRESS, seen: new Int32Array(0), marks: 0,
  };
  numbers.details = details;
  return details;
}

/** The inter-CDR links as steps that yield a progress fraction now and then. */
export function* interCdrLinkSteps(files: readonly CdrFile[], filtered: readonly CdrRecord[]): Steps<InterCdrLink[]> {
  const k = files.length;
  if (k === 0) return [];
  const work = files.reduce((s, f) => s + f.records.length, 0) * 3 + filtered.length * 2 + 1;
  let done = 0;
  function* count(): Steps<void> {
    done += STEP;
    yield Math.min(0.99, done / work);
  }

  // Occurrences of each number per file over the stored (unfiltered) valid records.
  const perFile: FileNumbers[] = [];
  for (const f of files) perFile.push(yield* fileNumberSteps(f, count));
  const numberIds = new Map<string, number>();
  const numbers: string[] = [];
  const lists: FileCounts[][] = [];
  for (let fi = 0; fi < k; fi++) {
    const fn = perFile[fi];
    for (let local = 0; local < fn.names.length; local++) {
      const num = fn.names[local];
      let g = numberIds.get(num);
      if (g === undefined) {
        g = numbers.length;
        numberIds.set(num, g);
        numbers.push(num);
        lists.push([]);
      }
      lists[g].push({ fileIndex: fi, a: fn.aCount[local], b: fn.bCount[local], local });
    }
  }

  // Numbers of the filtered records.
  const ix = indexedOf(filtered, timesOfFiltered(filtered as CdrRecord[]));
  const here = Math.min(0.99, done / work);
  const fa = yield* within(ix.column('APARTY'), here, here);
  const fb = yield* within(ix.column('BPARTY'), here, here);
  const fileOfRecord = new Int32Array(filtered.length);
  const fileIndexById = new Map<string, number>();
  files.forEach((f, i) => fileIndexById.set(f.id, i));
  let lastFile: unknown = undefined;
  let lastFileIndex = -1;
  // Each record's file read beneath the placement: no placed record is made for it.
  const fileOf = fieldReader(filtered, 'sourceFileId');
  for (let i = 0; i < filtered.length; i++) {
    if ((i & (STEP - 1)) === 0 && i > 0) yield Math.min(0.99, (done + i / 2) / work);
    const id = fileOf(i);
    if (id !== lastFile) {
      lastFile = id;
      lastFileIndex = fileIndexById.get(id as string) ?? -1;
    }
    fileOfRecord[i] = lastFileIndex;
  }
  done += filtered.length;
  yield Math.min(0.99, done / work);
  const filteredText = new Uint8Array(ix.texts.count);
  for (let i = 0; i < filtered.length; i++) {
    if ((i & (STEP * 4 - 1)) === 0 && i > 0) yield Math.min(0.99, done / work);
    filteredText[fa[i]] = 1;
    filteredText[fb[i]] = 1;
  }
  const inFiltered = (num: string) => {
    const id = ix.texts.idOf(num);
    return id >= 0 && filteredText[id] === 1;
  };

  const kind = new Uint8Array(numbers.length); // 1 common, 2 other
  const commonIndex = new Int32Array(numbers.length);
  const common: number[] = [];
  const otherOfText = new Int32Array(ix.texts.count).fill(-1);
  let others = 0;
  for (let g = 0; g < numbers.length; g++) {
    const list = lists[g];
    if (!inFiltered(numbers[g])) continue;
    if (list.length === k) {
      kind[g] = 1;
      commonIndex[g] = common.length;
      common.push(g);
    } else if (list.length > 1 || (list[0].a > 0 && list[0].b > 0)) {
      kind[g] = 2;
      otherOfText[ix.texts.idOf(numbers[g])] = others++;
    }
  }

  // Records of the listed numbers: stored records for common numbers, filtered ones for the others.
  // Per file, the positions of each common number's records, counted first and then filled.
  const commonAt: Int32Array[][] = common.map(() => []);
  for (let fi = 0; common.length > 0 && fi < k; fi++) {
    const fn = perFile[fi];
    const slot = new Int32Array(fn.names.length).fill(-1);
    common.forEach((g, c) => (slot[lists[g][fi].local] = c));
    const sizes = new Int32Array(common.length);
    const n = fn.a.length;
    for (let pass = 0; pass < 2; pass++) {
      const fill = pass === 1 ? new Int32Array(common.length) : null;
      if (fill) for (let c = 0; c < common.length; c++) commonAt[c][fi] = new Int32Array(sizes[c]);
      for (let i = 0; i < n; i++) {
        if ((i & (STEP - 1)) === 0 && i > 0) yield* count();
        const la = fn.a[i];
        const lb = fn.b[i];
        const ca = la >= 0 ? slot[la] : -1;
        const cb = lb >= 0 && lb !== la ? slot[lb] : -1;
        if (fill) {
          if (ca >= 0) commonAt[ca][fi][fill[ca]++] = i;
          if (cb >= 0) commonAt[cb][fi][fill[cb]++] = i;
        } else {
          if (ca >= 0) sizes[ca]++;
          if (cb >= 0) sizes[cb]++;
        }
      }
    }
  }
  const otherRecords: Array<Array<CdrRecord[] | undefined>> = Array.from({ length: others }, () => []);
  if (others > 0) {
    for (let i = 0; i < filtered.length; i++) {
      if ((i & (STEP - 1)) === 0 && i > 0) yield* count();
      const fi = fileOfRecord[i];
      if (fi < 0) continue;
      const oa = otherOfText[fa[i]];
      const ob = fb[i] !== fa[i] ? otherOfText[fb[i]] : -1;
      // The record is made only for an answer that holds it.
      if (oa < 0 && ob < 0) continue;
      const r = filtered[i];
      if (oa >= 0) (otherRecords[oa][fi] ??= []).push(r);
      if (ob >= 0) (otherRecords[ob][fi] ??= []).push(r);
    }
  }

  const out: InterCdrLink[] = [];
  for (let g = 0; g < numbers.length; g++) {
    if ((g & 1023) === 1023) yield Math.min(0.99, done / work);
    if (kind[g] === 0) continue;
    const num = numbers[g];
    const list = lists[g];
    const total = list.reduce((s, e) => s + e.a + e.b, 0);
    const fileEntry = (e: FileCounts, records: CdrRecord[]): InterCdrLinkFile => {
      const f = files[e.fileIndex];
      return {
        fileId: f.id, fileName: f.name, sourceName: f.sourceName, asAPartyCount: e.a, asBPartyCount: e.b, records,
      };
    };
    if (kind[g] === 1) {
      const at = commonAt[commonIndex[g]];
      const entries = list.map((e) => {
        const stored = files[e.fileIndex].records;
        const positions = at[e.fileIndex];
        const recs = new Array<CdrRecord>(positions.length);
        for (let q = 0; q < positions.length; q++) recs[q] = stored[positions[q]];
        return fileEntry(e, recs);
      });
      const details: CommonNumberDetail[] = [];
      for (let fi = 0; fi < k; fi++) {
        const fd = yield* fileDetailSteps(files[fi], perFile[fi], Math.min(0.99, done / work));
        details.push(yield* commonDetailSteps(files[fi], num, at[fi], fd, Math.min(0.99, done / work)));
        done += at[fi].length;
        yield Math.min(0.99, done / work);
      }
      out.push({
        number: num,
        files: entries,
        totalOccurrences: total,
        isCommonAcrossAllSelectedFiles: true,
        commonNumberDetails: details,
      });
    } else {
      const perNumber = otherRecords[otherOfText[ix.texts.idOf(num)]];
      const entries: InterCdrLinkFile[] = [];
      for (const e of list) {
        const recs = perNumber[e.fileIndex];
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

interface FileCounts {
  fileIndex: number;
  a: number;
  b: number;
  /** The number's id among the file's numbers. */
  local: number;
}

/**
 * What one file says about a number common to all files, from its records
 * (`at`: valid ones holding it as A or B party), in steps: the subscriber's
 * own number is in every record of the file, a million of them.
 */
function* commonDetailSteps(f: CdrFile, num: string, at: Int32Array, fd: FileDetails, progress: number): Steps<CommonNumberDetail> {
  const { texts } = fd;
  if (fd.seen.length < texts.count * 6) fd.seen = new Int32Array(texts.count * 6);
  const seen = fd.seen;
  const mark = ++fd.marks;
  const sets = Array.from({ length: 6 }, () => [] as number[]);
  const add = (which: number, id: number) => {
    const at6 = id * 6 + which;
    if (seen[at6] === mark) return;
    seen[at6] = mark;
    if (texts.texts[id].trim() !== '') sets[which].push(id);
  };
  const numText = texts.idOf(num);
  for (let q = 0; q < at.length; q++) {
    if ((q & (STEP - 1)) === 0 && q > 0) yield progress;
    const i = at[q];
    if (fd.aText[i] === numText) add(0, fd.bText[i]);
    if (fd.bText[i] === numText) add(1, fd.aText[i]);
    add(2, fd.lac[i]);
    add(3, fd.ci[i]);
    add(4, fd.imei[i]);
    add(5, fd.address[i]);
  }
  const sorted = (ids: number[]) => ids.map((id) => texts.texts[id]).sort(byText);
  return {
    fileId: f.id,
    fileName: f.name,
    sourceName: f.sourceName,
    contactedBParties: sorted(sets[0]),
    callingAParties: sorted(sets[1]),
    associatedLACs: sorted(sets[2]),
    associatedCellIds: sorted(sets[3]),
    associatedIMEIs: sorted(sets[4]),
    associatedAddresses: sorted(sets[5]),
    recordCountInFile: at.length,
  };
}
