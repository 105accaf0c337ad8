// "Duplicate Removal": groups of filtered records that repeat one event; the
// investigator keeps one record per group and the others leave the store.
import { useEffect, useRef, useState } from 'react';
import { AlertPanel } from '../base/AlertPanel';
import { formatDateTime } from '../base/dateUtils';
import type { ViewProps } from '../base/viewTypes';
import { useCDRContext } from './CDRContext';
import { timesOfFiltered } from './cdrFilters';
import { Pager, ViewHeader } from './CdrViewKit';
import { deletableCount, DUPLICATE_RULE, duplicateScanSteps, idsToDelete, type DuplicateGroup } from './duplicates';
import { runSliced } from '../base/slicedWork';
import { pageSlice, pagesOf } from './tableSort';

const GROUPS_PER_PAGE = 50;
const durationText = (v: unknown) => {
  const d = parseInt(String(v ?? ''), 10);
  return `${Number.isNaN(d) ? 0 : d}s`;
};

export function DuplicateRemovalView(_props: ViewProps) {
  const { globallyFilteredRecords, uploadedFiles, removeRecordsByIds, isLoading } = useCDRContext();
  const [groups, setGroups] = useState<DuplicateGroup[] | null>(null);
  const [kept, setKept] = useState<Map<string, string>>(() => new Map());
  const [scanning, setScanning] = useState(false);
  const [progress, setProgress] = useState(0);
  const [confirming, setConfirming] = useState(false);
  const [done, setDone] = useState(false);
  const [page, setPage] = useState(1);
  const run = useRef<AbortController | null>(null);
  const rescan = useRef(false);
  const records = useRef(globallyFilteredRecords);
  records.current = globallyFilteredRecords;

  const scan = async () => {
    run.current?.abort();
    const controller = new AbortController();
    run.current = controller;
    setScanning(true);
    setProgress(0);
    try {
      const list = records.current;
      const found = await runSliced(duplicateScanSteps(list, timesOfFiltered(list)), { signal: controller.signal, onProgress: setProgress });
      setGroups(found);
      setKept(new Map());
      setPage(1);
    } catch (e) {
      if ((e as Error).name !== 'AbortError') console.error('Duplicate scan failed:', e);
    } finally {
      if (run.current === controller) {
        run.current = null;
        setScanning(false);
      }
    }
  };
  useEffect(() => () => run.current?.abort(), []);

  // After a deletion the store's new filtered list is scanned again.
  useEffect(() => {
    if (!rescan.current) return;
    rescan.current = false;
    void scan();
  }, [globallyFilteredRecords]);
  useEffect(() => {
    if (!done) return;
    const t = setTimeout(() => setDone(false), 4000);
    return () => clearTimeout(t);
  }, [done]);

  const sourceOf = (fileId: string) => uploadedFiles.find((f) => f.id === fileId)?.sourceName || 'N/A';
  const d = groups ? deletableCount(groups) : 0;
  const confirmDelete = () => {
    if (!groups) return;
    setConfirming(false);
    rescan.current = true;
    removeRecordsByIds(idsToDelete(groups, kept));
    setDone(true);
  };
  const pages = groups ? pagesOf(groups.length, GROUPS_PER_PAGE) : 1;
  const current = Math.min(page, pages);

  return (
    <div className="cdrv" data-view="duplicateRemoval">
      <ViewHeader
        title="Duplicate Data Removal"
        subtitle={DUPLICATE_RULE.header}
        actions={
          <button type="button" className="btn btn-primary" disabled={scanning || isLoading} onClick={() => void scan()}>
            {scanning ? 'Scanning...' : 'Scan for Duplicates'}
          </button>
        }
      />
      {done && <div className="cdrv-success" role="status">Successfully deleted duplicate records. The view has been updated.</div>}
      {scanning && <p role="status">{`Scanning for duplicate records... ${Math.round(progress * 100)}%`}</p>}
      {!scanning && groups && groups.length === 0 && (
        <AlertPanel
          type="info"
          title="No Duplicates Found"
          message={DUPLICATE_RULE.none}
        />
      )}
      {!scanning && groups && groups.length > 0 && (
        <>
          <section className="card cdrv-warning">
            <p data-duplicate-summary="">{`Found ${groups.length} set(s) of duplicates. A total of ${d} record(s) will be deleted if you proceed.`}</p>
            <button type="button" className="btn btn-danger" disabled={d === 0} onClick={() => setConfirming(true)}>
              Delete Duplicates (Keep Selected)
            </button>
          </section>
          <ul className="cdrv-list">
            {pageSlice(groups, current, GROUPS_PER_PAGE).map((g) => {
              const keep = kept.get(g.key) ?? g.records[0].id;
              return (
                <li key={g.key} className="card" data-duplicate-group="">
                  <h3>{`Duplicate Set (${g.records.length} records)`}</h3>
                  <div className="cdrv-muted">
                    {`Start Time: ${formatDateTime(g.commonStartTime)}`} · {`Call Duration: ${durationText(g.commonDuration)}`}
                  </div>
                  <p className="cdrv-muted">{DUPLICATE_RULE.group(g.records.length)}</p>
                  {g.records.map((r) => (
                    <label key={r.id} className="cdrv-sub" style={{ display: 'flex', gap: '0.5rem', alignItems: 'flex-start' }}>
                      <input type="radio" name={`keep-${g.key}`} checked={keep === r.id} onChange={() => setKept((m) => new Map(m).set(g.key, r.id))} />
                      <span>
                        {`A: ${r.APARTY}`} · {`B: ${r.BPARTY}`} · {`Time: ${formatDateTime(r.START_DTTIME)}`} · {`Dur: ${durationText(r.CALL_DURATION)}`}
                        <br />
                        <span className="cdrv-muted">
                          {`File: ${r.fileName}`} · {`Row: ${r.rowIndex}`} · {`Source: ${sourceOf(r.sourceFileId)}`}
                        </span>
                      </span>
                    </label>
                  ))}
                </li>
              );
            })}
          </ul>
          {pages > 1 && <Pager page={current} pages={pages} onPage={setPage} />}
        </>
      )}
      {confirming && (
        <div className="modal-backdrop" onClick={() => setConfirming(false)}>
          <div className="modal" role="dialog" aria-modal="true" aria-label="Confirm Deletion" onClick={(e) => e.stopPropagation()}>
            <div className="modal-head">
              <h3>Confirm Deletion</h3>
            </div>
            <div className="modal-body">
              <p>{`Are you sure you want to delete ${d} duplicate record(s)? This action cannot be undone.`}</p>
            </div>
            <div className="modal-foot">
              <button type="button" className="btn" onClick={() => setConfirming(false)}>
                Cancel
              </button>
              <button type="button" className="btn btn-danger" onClick={confirmDelete}>
                Yes, Delete Duplicates
              </button>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}
