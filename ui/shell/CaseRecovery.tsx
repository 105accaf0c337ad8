// The case survives the page: each dropped file is kept (ui/records/caseKeeper)
// and this frame piece follows the stores (renames, selections, removals).
// After a crash or a reload the kept files are imported again with progress
// and the window says so; on a normal start the last case is only offered.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { hostApi } from '../base/host/hostApi';
import { useCDRContext } from '../cdr';
import { useIPDRContext } from '../ipdr';
import { useLACContext } from '../location';
import { useSMSContext } from '../sms';
import { useVoIPContext, useWhatsAppContext, type WhatsAppFile } from '../chat_voip';
import { useBkashContext, useNagadContext, useRoketContext } from '../mobile_money';
import {
  caseKeeper, caseSummary, keeperChanges, keptCopiesOf, offerLastCase, restorePlan, TOWER_LIST_PANEL, WHATSAPP_PANEL,
  type KeptFile, type PanelView,
} from '../records/caseKeeper';
import { dispatchToast } from '../base/dispatchToast';
import { loadTowerDatabaseInBackground } from '../towers/towerLoadClient';
import type { TowerList } from '../towers/towerList';
import type { ImportedRow, UploadedDataFile } from '../records/uploadedDataFile';
import type { UploadSource } from '../import/uploadSource';
import './caseRecovery.css';

export type StartReason = 'start' | 'crash' | 'reload';

/** Why this document was loaded: the host says so; a plain browser knows only its reloads. */
export function startReason(): StartReason {
  const said = (hostApi()?.app as { startReason?: unknown } | undefined)?.startReason;
  if (said === 'crash' || said === 'reload' || said === 'start') return said;
  try {
    const nav = performance.getEntriesByType('navigation')[0] as PerformanceNavigationTiming | undefined;
    if (nav?.type === 'reload') return 'reload';
  } catch {
    // no navigation timing: a normal start
  }
  return 'start';
}

/** Panels in the order the summary names them, with their labels. */
export const PANEL_LABELS: readonly (readonly [string, string])[] = [
  ['cdr', 'CDR'], ['ipdr', 'IPDR'], ['lac', 'LAC/cell'], ['sms', 'SMS'], ['voip', 'VoIP'],
  ['nagad', 'Nagad'], ['bkash', 'bKash'], ['roket', 'Roket'], [WHATSAPP_PANEL, 'WhatsApp'], [TOWER_LIST_PANEL, 'tower list'],
];

/** The kept files by panel; a cleared store's mark is no file. */
export function keptSummary(files: readonly (Pick<KeptFile, 'panel'> & { cleared?: boolean })[]): string {
  const real = files.filter((f) => !f.cleared);
  return caseSummary(PANEL_LABELS.map(([panel, label]) => ({ label, count: real.filter((f) => f.panel === panel).length })));
}

/** Said after a restore that emptied the tower database again. */
export const TOWERS_STAY_CLEARED = 'The tower database stays cleared, as you left it.';

/** Said when a file is loaded while the last case is only offered. */
export const NEW_CASE_TEXT = "A new case was started: the last case's kept copies were removed.";

/** The line after a restore. */
export function restoredText(
  reason: StartReason, restored: readonly Pick<KeptFile, 'panel'>[], failed: readonly string[], notes: readonly string[] = [],
): string {
  const lead = reason === 'crash' ? 'The view stopped unexpectedly. ' : reason === 'reload' ? 'The view was reloaded. ' : '';
  const body = restored.length > 0
    ? `${reason === 'start' ? 'Your last case was reopened' : 'Your case was restored'}: ${keptSummary(restored)}.`
    : failed.length > 0 || notes.length === 0 ? 'Your case could not be restored.' : '';
  const fails = failed.length > 0 ? ` Could not restore ${failed.join('; ')}.` : '';
  const said = notes.length > 0 ? `${body || fails ? ' ' : ''}${notes.join(' ')}` : '';
  return lead + body + fails + said;
}

/** A name in a notice: at most `max` characters, the middle cut out, the extension kept. */
export function shortName(name: string, max = 80): string {
  const chars = Array.from(name);
  if (chars.length <= max) return name;
  const dot = name.lastIndexOf('.');
  const ext = dot > 0 && name.length - dot <= 12 ? Array.from(name.slice(dot)) : [];
  const keep = max - 1 - ext.length;
  const head = Math.ceil(keep * 0.7);
  const tail = keep - head;
  const stem = chars.slice(0, chars.length - ext.length);
  return [...stem.slice(0, head), '…', ...stem.slice(stem.length - tail), ...ext].join('');
}

/**
 * The file a restore was reading, kept in the page's storage until the
 * restore ends: found at the next start, it means the page stopped during
 * that restore, which is then offered instead of being run again.
 */
export const RESTORE_MARK_KEY = 'kestrium_restoreInProgress';
export interface RestoreMark {
  keys: number[];
  name: string;
}
export function markRestoring(mark: RestoreMark | null): void {
  try {
    if (mark) localStorage.setItem(RESTORE_MARK_KEY, JSON.stringify(mark));
    else localStorage.removeItem(RESTORE_MARK_KEY);
  } catch {
    // Storage refused: a crash during this restore starts it again.
  }
}
export function interruptedRestore(): RestoreMark | null {
  try {
    const v = JSON.parse(localStorage.getItem(RESTORE_MARK_KEY) ?? 'null') as Partial<RestoreMark> | null;
    if (!v || !Array.isArray(v.keys) || typeof v.name !== 'string') return null;
    return { keys: v.keys.filter((k): k is number => typeof k === 'number'), name: v.name };
  } catch {
    return null;
  }
}

/** The banner's line when the last restore did not end. */
export function interruptedText(name: string): string {
  return `Restoring your case stopped while it was reading ${shortName(name)}.`;
}

/** Said after a restore the user stopped. */
export function stoppedText(left: number): string {
  return left === 0 ? 'The restore was stopped.' : `The restore was stopped: ${left} ${left === 1 ? 'file was' : 'files were'} left out.`;
}

interface PanelAdapter {
  panel: string;
  /** Absent while the store is settling (a tower list whose index is still being built). */
  view: PanelView | null;
  add: (file: UploadedDataFile<ImportedRow>) => void;
  removeAll: () => void;
  select?: (ids: string[]) => void;
  /** Removes records from the store, by id (only where the user can remove single records). */
  removeRecords?: (ids: string[]) => void;
  source?: () => Promise<UploadSource<ImportedRow>>;
}

type AnySource = UploadSource<ImportedRow>;
const cdrSource = () => import('../import/CdrUploadPanel').then((m) => m.CDR_SOURCE as unknown as AnySource);
const sheetSource = (k: 'IPDR_SOURCE' | 'LAC_SOURCE' | 'SMS_SOURCE') =>
  () => import('../import/SheetUploadPanel').then((m) => m[k] as unknown as AnySource);
const otherSource = (k: 'VOIP_SOURCE' | 'NAGAD_SOURCE' | 'BKASH_SOURCE' | 'ROKET_SOURCE') =>
  () => import('../import/OtherSourceUploadPanels').then((m) => m[k] as unknown as AnySource);
const dropReaders = () => import('../import/otherSourceUploads');

type StoreFile = Pick<UploadedDataFile<unknown>, 'id' | 'name' | 'sourceName' | 'removedRows'>;
const viewOf = (panel: string, files: readonly StoreFile[], selectedIds?: readonly string[]): PanelView => ({
  panel, files: files.map((f) => ({ id: f.id, name: f.name, sourceName: f.sourceName, removedRows: f.removedRows })), selectedIds,
});

/** Every panel's store, as the keeper and the restore use it. */
function usePanelAdapters(): PanelAdapter[] {
  const cdr = useCDRContext();
  const ipdr = useIPDRContext();
  const lac = useLACContext();
  const sms = useSMSContext();
  const voip = useVoIPContext();
  const nagad = useNagadContext();
  const bkash = useBkashContext();
  const roket = useRoketContext();
  const whatsapp = useWhatsAppContext();
  const setCdrFilter = cdr.setFilterState;
  const removeCdrRecords = cdr.removeRecordsByIds;
  const whatsappFiles = whatsapp.whatsappFiles;
  const removeWhatsApp = whatsapp.removeWhatsAppFile;
  const addWhatsApp = whatsapp.addWhatsAppFile;
  const { towerDatabase, towersCleared, isLoading: lacBusy } = lac;
  return useMemo(() => {
    const any = <F,>(add: (f: F) => void) => add as unknown as (f: UploadedDataFile<ImportedRow>) => void;
    return [
      {
        panel: 'cdr', view: viewOf('cdr', cdr.uploadedFiles, cdr.filterState.selectedFileIds), add: any(cdr.addFile), removeAll: cdr.removeAllCDRFiles,
        select: (ids: string[]) => setCdrFilter((f) => ({ ...f, selectedFileIds: ids })), removeRecords: removeCdrRecords, source: cdrSource,
      },
      { panel: 'ipdr', view: viewOf('ipdr', ipdr.uploadedIPDRFiles), add: any(ipdr.addIPDRFile), removeAll: ipdr.removeAllIPDRFiles, source: sheetSource('IPDR_SOURCE') },
      { panel: 'lac', view: viewOf('lac', lac.uploadedLACFiles), add: any(lac.addLACFile), removeAll: lac.removeAllLACFiles, source: sheetSource('LAC_SOURCE') },
      { panel: 'sms', view: viewOf('sms', sms.uploadedSMSFiles), add: any(sms.addSMSFile), removeAll: sms.removeAllSMSFiles, source: sheetSource('SMS_SOURCE') },
      { panel: 'voip', view: viewOf('voip', voip.uploadedVoIPFiles), add: any(voip.addVoIPFile), removeAll: voip.removeAllVoIPFiles, source: otherSource('VOIP_SOURCE') },
      { panel: 'nagad', view: viewOf('nagad', nagad.uploadedNagadFiles), add: any(nagad.addNagadFile), removeAll: nagad.removeAllNagadFiles, source: otherSource('NAGAD_SOURCE') },
      { panel: 'bkash', view: viewOf('bkash', bkash.uploadedBkashFiles), add: any(bkash.addBkashFile), removeAll: bkash.removeAllBkashFiles, source: otherSource('BKASH_SOURCE') },
      { panel: 'roket', view: viewOf('roket', roket.uploadedRoketFiles), add: any(roket.addRoketFile), removeAll: roket.removeAllRoketFiles, source: otherSource('ROKET_SOURCE') },
      {
        panel: WHATSAPP_PANEL, view: viewOf(WHATSAPP_PANEL, whatsappFiles), add: any(addWhatsApp),
        removeAll: () => whatsappFiles.forEach((f) => removeWhatsApp(f.id)),
      },
      {
        // The tower set stands for the kept tower drop it came from; while a
        // new set is still being installed the old one says nothing.
        panel: TOWER_LIST_PANEL,
        view: lacBusy ? null : { panel: TOWER_LIST_PANEL, files: keptCopiesOf(towerDatabase), cleared: towersCleared },
        add: () => {},
        removeAll: () => {},
      },
    ];
  }, [cdr.uploadedFiles, cdr.filterState.selectedFileIds, cdr.addFile, cdr.removeAllCDRFiles, setCdrFilter, removeCdrRecords,
    ipdr.uploadedIPDRFiles, ipdr.addIPDRFile, ipdr.removeAllIPDRFiles, lac.uploadedLACFiles, lac.addLACFile, lac.removeAllLACFiles,
    sms.uploadedSMSFiles, sms.addSMSFile, sms.removeAllSMSFiles, voip.uploadedVoIPFiles, voip.addVoIPFile, voip.removeAllVoIPFiles,
    nagad.uploadedNagadFiles, nagad.addNagadFile, nagad.removeAllNagadFiles, bkash.uploadedBkashFiles, bkash.addBkashFile,
    bkash.removeAllBkashFiles, roket.uploadedRoketFiles, roket.addRoketFile, roket.removeAllRoketFiles,
    whatsappFiles, addWhatsApp, removeWhatsApp, towerDatabase, towersCleared, lacBusy]);
}

type Banner =
  | { kind: 'none' }
  | { kind: 'offer'; files: KeptFile[] }
  | { kind: 'interrupted'; files: KeptFile[]; reason: StartReason; mark: RestoreMark }
  | { kind: 'restoring'; done: number; total: number; name: string; message: string }
  | { kind: 'restored'; text: string; failed: boolean };

// One restore per document, whatever React's double effects in development do.
let startedThisDocument = false;

const UNREADABLE = 'its kept copy could not be read';
/** The kept copy as the file it was; null when its bytes do not read back. */
const keptAsFile = async (k: KeptFile): Promise<File | null> => {
  const blob = await caseKeeper().read(k.key);
  return blob ? new File([blob], k.name, { type: k.type, lastModified: k.lastModified }) : null;
};
const whyText = (e: unknown) => (typeof e === 'string' ? e : e instanceof Error ? e.message : '');
/** "<name> (<why>)" from a reader's "<name>: <why>" line about that file. */
const lineAbout = (lines: readonly string[], name: string): string => {
  const line = lines.find((l) => l.startsWith(`${name}: `));
  return line ? `${name} (${line.slice(name.length + 2)})` : name;
};

export function CaseRecovery() {
  const adapters = usePanelAdapters();
  const adaptersRef = useRef(adapters);
  adaptersRef.current = adapters;
  const { loadTowerDatabase, clearTowerDatabase } = useLACContext();
  const loadTowersRef = useRef(loadTowerDatabase);
  loadTowersRef.current = loadTowerDatabase;
  const clearTowersRef = useRef(clearTowerDatabase);
  clearTowersRef.current = clearTowerDatabase;
  const [banner, setBanner] = useState<Banner>({ kind: 'none' });
  // Set by the banner's Stop button: the restore ends before its next file.
  const stopRef = useRef(false);
  // The keeper follows the stores only once any restore is over.
  const [following, setFollowing] = useState(false);

  const restore = useCallback(async (reason: StartReason, kept: KeptFile[]) => {
    offerLastCase(null);
    stopRef.current = false;
    const keeper = caseKeeper();
    const restored: KeptFile[] = [];
    const failed: string[] = [];
    const newIds = new Map<number, string>();
    const adapterOf = (panel: string) => adaptersRef.current.find((a) => a.panel === panel);
    const { steps, superseded } = restorePlan(kept);
    // The store files these copies were bound to are gone with the old page.
    for (const k of kept) await keeper.update(k.key, { fileId: null });
    for (const k of superseded) await keeper.forget(k.key);
    const total = steps.reduce((n, st) => n + (st.kind === 'drop' ? st.files.length : st.kind === 'cleared' ? 0 : 1), 0);
    const notes: string[] = [];
    let done = 0;
    const progress = (name: string, message: string) =>
      setBanner({ kind: 'restoring', done, total, name: shortName(name), message });
    const fail = async (k: KeptFile, line: string) => {
      failed.push(line);
      await keeper.forget(k.key);
    };
    let left = 0;
    let stopped = false;
    for (const step of steps) {
      if (stopRef.current) {
        // Stopped: what is not restored yet is left out of the case.
        stopped = true;
        const rest = step.kind === 'drop' ? step.files : [step.file];
        for (const k of rest) {
          if (step.kind === 'cleared') continue;
          await keeper.forget(k.key);
          left++;
        }
        continue;
      }
      if (step.kind === 'file' || step.kind === 'drop') {
        const files = step.kind === 'drop' ? step.files : [step.file];
        markRestoring({ keys: files.map((k) => k.key), name: files.map((k) => k.name).join(', ') });
      }
      if (step.kind === 'cleared') {
        // The user had emptied the tower database: the built-in towers stay out.
        if (step.panel === TOWER_LIST_PANEL) {
          clearTowersRef.current();
          notes.push(TOWERS_STAY_CLEARED);
        }
        continue;
      }
      if (step.kind === 'lost') {
        await fail(step.file, `${shortName(step.file.name)} (${step.file.lost})`);
        done++;
        continue;
      }
      if (step.kind === 'file') {
        const k = step.file;
        progress(k.name, 'Reading...');
        const adapter = adapterOf(k.panel);
        try {
          if (!adapter?.source) throw new Error('its panel is not in this version');
          const file = await keptAsFile(k);
          if (!file) throw new Error(UNREADABLE);
          const source = await adapter.source();
          const outcome = await source.importFile(file, k.sourceName, (message) => progress(k.name, message), (f) => {
            newIds.set(k.key, f.id);
            void keeper.update(k.key, { fileId: f.id });
            const a = adapterOf(k.panel);
            a?.add(f);
            // Records the user had removed (duplicates) go again, by their row in the file.
            if (k.removedRows.length > 0 && a?.removeRecords) {
              const gone = new Set(k.removedRows);
              a.removeRecords(f.records.filter((r) => gone.has(r.rowIndex)).map((r) => r.id));
            }
          });
          if (!outcome.added) throw new Error(outcome.message || 'no records');
          restored.push(k);
        } catch (e) {
          const why = whyText(e);
          await fail(k, why ? `${shortName(k.name)} (${why})` : shortName(k.name));
        }
        done++;
        continue;
      }
      // A drop read as one: the chats of one drop, or the tower lists that make one tower set.
      progress(step.files.map((k) => k.name).join(', '), 'Reading...');
      const copies = await Promise.all(step.files.map(keptAsFile));
      const rows = step.files.filter((_, i) => copies[i]);
      const files = copies.filter((f): f is File => f !== null);
      const rowOf = (f: File) => rows[files.indexOf(f)];
      const readers = await dropReaders();
      const ok = new Set<KeptFile>();
      let lines: string[] = step.files.filter((_, i) => !copies[i]).map((k) => `${k.name}: ${UNREADABLE}`);
      try {
        if (files.length === 0) throw new Error(lines.join('\n'));
        if (step.panel === WHATSAPP_PANEL) {
          const { files: chats, refused, notes, sources } = await readers.readWhatsAppDrop(files);
          lines = [...lines, ...refused];
          chats.forEach((chat: WhatsAppFile, i) => {
            const k = rowOf(sources[i]);
            chat.sourceName = k.sourceName;
            adapterOf(WHATSAPP_PANEL)?.add(chat as unknown as UploadedDataFile<ImportedRow>);
            void keeper.update(k.key, { fileId: chat.id });
            ok.add(k);
          });
          // The same words about the date order as when the chats were dropped.
          if (notes.length > 0 && chats.length > 0) dispatchToast(readers.chatLoadedToast(notes), 'info', 8000);
        } else if (step.panel === TOWER_LIST_PANEL) {
          const { towers, skipped, read } = await readers.readTowerLists(files);
          lines = [...lines, ...skipped];
          const { drop, copies } = readers.tieTowerListToDrop(towers, read);
          loadTowersRef.current(towers as TowerList);
          read.forEach((f, i) => {
            const k = rowOf(f);
            void keeper.update(k.key, { fileId: copies[i].id, sourceName: copies[i].sourceName, drop });
            ok.add(k);
          });
        } else {
          throw new Error('its panel is not in this version');
        }
      } catch (e) {
        lines = [...lines, ...whyText(e).split('\n')];
      }
      for (const k of step.files) {
        if (ok.has(k)) restored.push(k);
        else await fail(k, shortName(lineAbout(lines, k.name), 200));
        done++;
      }
    }
    // The selection for analysis as it was (an empty one means every file).
    const cdrSelected = restored.filter((k) => k.panel === 'cdr' && k.selected).map((k) => newIds.get(k.key)).filter((x): x is string => !!x);
    if (cdrSelected.length > 0) adapterOf('cdr')?.select?.(cdrSelected);
    markRestoring(null);
    const text = restoredText(reason, restored, failed, notes);
    setBanner({
      kind: 'restored', text: stopped ? `${text ? `${text} ` : ''}${stoppedText(left)}` : text, failed: failed.length > 0 || stopped,
    });
    setFollowing(true);
  }, []);

  useEffect(() => {
    // The second run of a development double effect: the first one decides
    // (its state updates reach this same component).
    if (startedThisDocument) return;
    startedThisDocument = true;
    const reason = startReason();
    const mark = interruptedRestore();
    void caseKeeper().list().then(async (kept) => {
      if (mark && kept.length > 0) {
        // The page stopped during the last restore: running it again could
        // stop it again, without end. The user decides.
        setBanner({ kind: 'interrupted', files: kept, reason, mark });
        return;
      }
      markRestoring(null);
      // A mark alone (the tower database cleared, no file loaded) is a case
      // only across a crash or a reload; a new start begins with the built-in towers.
      if (kept.length === 0 || (reason === 'start' && kept.every((k) => k.cleared))) {
        setFollowing(true);
        return;
      }
      if (reason === 'start') {
        // A new start never loads the last case unasked; a file loaded
        // instead starts a new case, which replaces the kept one.
        setBanner({ kind: 'offer', files: kept });
        offerLastCase(kept.map((k) => k.key), () => {
          setBanner({ kind: 'none' });
          setFollowing(true);
          dispatchToast(NEW_CASE_TEXT, 'info', 8000);
        });
        return;
      }
      await restore(reason, kept);
    });
  }, [restore]);

  // Renames, selections, removals and a replaced tower set reach the kept copies.
  const views = useMemo(() => adapters.flatMap((a) => (a.view ? [a.view] : [])), [adapters]);
  useEffect(() => {
    if (!following) return;
    let stale = false;
    const t = setTimeout(() => {
      const keeper = caseKeeper();
      void keeper.list().then(async (kept) => {
        if (stale) return;
        const { updates, removals, cleared } = keeperChanges(kept, views);
        for (const u of updates) await keeper.update(u.key, u.patch);
        for (const key of removals) await keeper.forget(key);
        for (const panel of cleared) await keeper.keepCleared(panel);
      });
    }, 300);
    return () => {
      stale = true;
      clearTimeout(t);
    };
  }, [following, views]);

  const clearAll = useCallback(() => {
    offerLastCase(null);
    for (const a of adaptersRef.current) a.removeAll();
    // A tower list of the case goes with it, and a cleared tower database
    // comes back: a new case starts on the built-in towers.
    const towers = adaptersRef.current.find((a) => a.panel === TOWER_LIST_PANEL)?.view;
    if (towers && (towers.files.length > 0 || towers.cleared)) {
      void loadTowerDatabaseInBackground().then((loaded) => {
        const { towers: list, index } = Array.isArray(loaded) ? { towers: loaded, index: undefined } : loaded;
        if (list.length > 0) loadTowersRef.current(list, index);
      }).catch((e) => console.error('Could not load the built-in towers again:', e));
    }
    void caseKeeper().clear();
    markRestoring(null);
    setBanner({ kind: 'none' });
    setFollowing(true);
  }, []);

  /** The interrupted restore once more, or without the file it was reading. */
  const restoreAgain = useCallback(async (reason: StartReason, kept: KeptFile[], leaveOut: readonly number[]) => {
    const keeper = caseKeeper();
    for (const key of leaveOut) await keeper.forget(key);
    await restore(reason, kept.filter((k) => !leaveOut.includes(k.key)));
  }, [restore]);

  if (banner.kind === 'none') return null;
  return (
    <div className={`case-recovery case-recovery-${banner.kind}`} role="status" data-case-recovery={banner.kind}>
      {banner.kind === 'offer' && (
        <>
          <span className="case-recovery-text">Your last case is kept: {keptSummary(banner.files)}.</span>
          <button type="button" className="btn btn-small btn-primary" onClick={() => void restore('start', banner.files)}>
            Reopen the last case
          </button>
          <button type="button" className="btn btn-small" onClick={clearAll}>Clear all</button>
        </>
      )}
      {banner.kind === 'interrupted' && (
        <>
          <span className="case-recovery-text">{interruptedText(banner.mark.name)}</span>
          <button type="button" className="btn btn-small btn-primary"
            onClick={() => void restoreAgain(banner.reason, banner.files, banner.mark.keys)}>
            Restore without {shortName(banner.mark.name, 40)}
          </button>
          <button type="button" className="btn btn-small" onClick={() => void restoreAgain(banner.reason, banner.files, [])}>
            Restore all again
          </button>
          <button type="button" className="btn btn-small" onClick={clearAll}>Clear all</button>
        </>
      )}
      {banner.kind === 'restoring' && (
        <>
          <span className="case-recovery-text">
            Restoring your case: file {banner.done + 1} of {banner.total} ({banner.name}) - {banner.message}
          </span>
          <progress max={banner.total} value={banner.done} />
          <button type="button" className="btn btn-small" data-restore-stop onClick={() => { stopRef.current = true; }}>
            Stop
          </button>
        </>
      )}
      {banner.kind === 'restored' && (
        <>
          <span className="case-recovery-text">{banner.text}</span>
          <button type="button" className="btn btn-small" onClick={clearAll}>Clear all</button>
          <button type="button" className="btn btn-small" onClick={() => setBanner({ kind: 'none' })}>Close</button>
        </>
      )}
    </div>
  );
}
