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
import { useVoIPContext } from '../chat_voip';
import { useBkashContext, useNagadContext, useRoketContext } from '../mobile_money';
import { caseKeeper, caseSummary, keeperChanges, type KeptFile, type PanelView } from '../records/caseKeeper';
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
  ['nagad', 'Nagad'], ['bkash', 'bKash'], ['roket', 'Roket'],
];

export function keptSummary(files: readonly Pick<KeptFile, 'panel'>[]): string {
  return caseSummary(PANEL_LABELS.map(([panel, label]) => ({ label, count: files.filter((f) => f.panel === panel).length })));
}

/** The line after a restore. */
export function restoredText(reason: StartReason, restored: readonly Pick<KeptFile, 'panel'>[], failed: readonly string[]): string {
  const lead = reason === 'crash' ? 'The view stopped unexpectedly. ' : reason === 'reload' ? 'The view was reloaded. ' : '';
  const body = restored.length > 0
    ? `${reason === 'start' ? 'Your last case was reopened' : 'Your case was restored'}: ${keptSummary(restored)}.`
    : 'Your case could not be restored.';
  const fails = failed.length > 0 ? ` Could not restore ${failed.join('; ')}.` : '';
  return lead + body + fails;
}

interface PanelAdapter {
  view: PanelView;
  add: (file: UploadedDataFile<ImportedRow>) => void;
  removeAll: () => void;
  select?: (ids: string[]) => void;
  source: () => Promise<UploadSource<ImportedRow>>;
}

type AnySource = UploadSource<ImportedRow>;
const cdrSource = () => import('../import/CdrUploadPanel').then((m) => m.CDR_SOURCE as unknown as AnySource);
const sheetSource = (k: 'IPDR_SOURCE' | 'LAC_SOURCE' | 'SMS_SOURCE') =>
  () => import('../import/SheetUploadPanel').then((m) => m[k] as unknown as AnySource);
const otherSource = (k: 'VOIP_SOURCE' | 'NAGAD_SOURCE' | 'BKASH_SOURCE' | 'ROKET_SOURCE') =>
  () => import('../import/OtherSourceUploadPanels').then((m) => m[k] as unknown as AnySource);

const viewOf = (panel: string, files: readonly UploadedDataFile<unknown>[], selectedIds?: readonly string[]): PanelView => ({
  panel, files: files.map((f) => ({ id: f.id, name: f.name, sourceName: f.sourceName })), selectedIds,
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
  const setCdrFilter = cdr.setFilterState;
  return useMemo(() => {
    const any = <F,>(add: (f: F) => void) => add as unknown as (f: UploadedDataFile<ImportedRow>) => void;
    return [
      {
        view: viewOf('cdr', cdr.uploadedFiles, cdr.filterState.selectedFileIds), add: any(cdr.addFile), removeAll: cdr.removeAllCDRFiles,
        select: (ids: string[]) => setCdrFilter((f) => ({ ...f, selectedFileIds: ids })), source: cdrSource,
      },
      { view: viewOf('ipdr', ipdr.uploadedIPDRFiles), add: any(ipdr.addIPDRFile), removeAll: ipdr.removeAllIPDRFiles, source: sheetSource('IPDR_SOURCE') },
      { view: viewOf('lac', lac.uploadedLACFiles), add: any(lac.addLACFile), removeAll: lac.removeAllLACFiles, source: sheetSource('LAC_SOURCE') },
      { view: viewOf('sms', sms.uploadedSMSFiles), add: any(sms.addSMSFile), removeAll: sms.removeAllSMSFiles, source: sheetSource('SMS_SOURCE') },
      { view: viewOf('voip', voip.uploadedVoIPFiles), add: any(voip.addVoIPFile), removeAll: voip.removeAllVoIPFiles, source: otherSource('VOIP_SOURCE') },
      { view: viewOf('nagad', nagad.uploadedNagadFiles), add: any(nagad.addNagadFile), removeAll: nagad.removeAllNagadFiles, source: otherSource('NAGAD_SOURCE') },
      { view: viewOf('bkash', bkash.uploadedBkashFiles), add: any(bkash.addBkashFile), removeAll: bkash.removeAllBkashFiles, source: otherSource('BKASH_SOURCE') },
      { view: viewOf('roket', roket.uploadedRoketFiles), add: any(roket.addRoketFile), removeAll: roket.removeAllRoketFiles, source: otherSource('ROKET_SOURCE') },
    ];
  }, [cdr.uploadedFiles, cdr.filterState.selectedFileIds, cdr.addFile, cdr.removeAllCDRFiles, setCdrFilter,
    ipdr.uploadedIPDRFiles, ipdr.addIPDRFile, ipdr.removeAllIPDRFiles, lac.uploadedLACFiles, lac.addLACFile, lac.removeAllLACFiles,
    sms.uploadedSMSFiles, sms.addSMSFile, sms.removeAllSMSFiles, voip.uploadedVoIPFiles, voip.addVoIPFile, voip.removeAllVoIPFiles,
    nagad.uploadedNagadFiles, nagad.addNagadFile, nagad.removeAllNagadFiles, bkash.uploadedBkashFiles, bkash.addBkashFile,
    bkash.removeAllBkashFiles, roket.uploadedRoketFiles, roket.addRoketFile, roket.removeAllRoketFiles]);
}

type Banner =
  | { kind: 'none' }
  | { kind: 'offer'; files: KeptFile[] }
  | { kind: 'restoring'; done: number; total: number; name: string; message: string }
  | { kind: 'restored'; text: string; failed: boolean };

// One restore per document, whatever React's double effects in development do.
let startedThisDocument = false;

export function CaseRecovery() {
  const adapters = usePanelAdapters();
  const adaptersRef = useRef(adapters);
  adaptersRef.current = adapters;
  const [banner, setBanner] = useState<Banner>({ kind: 'none' });
  // The keeper follows the stores only once any restore is over.
  const [following, setFollowing] = useState(false);

  const restore = useCallback(async (reason: StartReason, kept: KeptFile[]) => {
    const keeper = caseKeeper();
    const restored: KeptFile[] = [];
    const failed: string[] = [];
    const newIds = new Map<number, string>();
    // The store files these copies were bound to are gone with the old page.
    for (const k of kept) await keeper.update(k.key, { fileId: null });
    for (let i = 0; i < kept.length; i++) {
      const k = kept[i];
      setBanner({ kind: 'restoring', done: i, total: kept.length, name: k.name, message: 'Reading...' });
      const adapter = adaptersRef.current.find((a) => a.view.panel === k.panel);
      try {
        if (!adapter) throw new Error('its panel is not in this version');
        const source = await adapter.source();
        const file = new File([k.blob], k.name, { type: k.type, lastModified: k.lastModified });
        const outcome = await source.importFile(file, k.sourceName, (message) => {
          setBanner({ kind: 'restoring', done: i, total: kept.length, name: k.name, message });
        }, (f) => {
          newIds.set(k.key, f.id);
          void keeper.update(k.key, { fileId: f.id });
          adaptersRef.current.find((a) => a.view.panel === k.panel)?.add(f);
        });
        if (!outcome.added) throw new Error(outcome.message || 'no records');
        restored.push(k);
      } catch (e) {
        const why = typeof e === 'string' ? e : e instanceof Error ? e.message : '';
        failed.push(why ? `${k.name} (${why})` : k.name);
        await keeper.forget(k.key);
      }
    }
    // The selection for analysis as it was (an empty one means every file).
    const cdrSelected = restored.filter((k) => k.panel === 'cdr' && k.selected).map((k) => newIds.get(k.key)).filter((x): x is string => !!x);
    if (cdrSelected.length > 0) adaptersRef.current.find((a) => a.view.panel === 'cdr')?.select?.(cdrSelected);
    setBanner({ kind: 'restored', text: restoredText(reason, restored, failed), failed: failed.length > 0 });
    setFollowing(true);
  }, []);

  useEffect(() => {
    // The second run of a development double effect: the first one decides
    // (its state updates reach this same component).
    if (startedThisDocument) return;
    startedThisDocument = true;
    const reason = startReason();
    void caseKeeper().list().then(async (kept) => {
      if (kept.length === 0) {
        setFollowing(true);
        return;
      }
      if (reason === 'start') {
        // A new start never loads the last case unasked.
        setBanner({ kind: 'offer', files: kept });
        return;
      }
      await restore(reason, kept);
    });
  }, [restore]);

  // Renames, selections and removals reach the kept copies.
  const views = useMemo(() => adapters.map((a) => a.view), [adapters]);
  useEffect(() => {
    if (!following) return;
    let stale = false;
    const t = setTimeout(() => {
      const keeper = caseKeeper();
      void keeper.list().then(async (kept) => {
        if (stale) return;
        const { updates, removals } = keeperChanges(kept, views);
        for (const u of updates) await keeper.update(u.key, u.patch);
        for (const key of removals) await keeper.forget(key);
      });
    }, 300);
    return () => {
      stale = true;
      clearTimeout(t);
    };
  }, [following, views]);

  const clearAll = useCallback(() => {
    for (const a of adaptersRef.current) a.removeAll();
    void caseKeeper().clear();
    setBanner({ kind: 'none' });
    setFollowing(true);
  }, []);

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
      {banner.kind === 'restoring' && (
        <>
          <span className="case-recovery-text">
            Restoring your case: file {banner.done + 1} of {banner.total} ({banner.name}) - {banner.message}
          </span>
          <progress max={banner.total} value={banner.done} />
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
