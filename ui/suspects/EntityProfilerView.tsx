// "Entity Profiler": one number or handset followed through every loaded
// source, with per-source summaries and one timeline. The search runs in
// slices with progress and can be cancelled; with a worker, its index is
// built there and the search reads it (see profilerIndexClient).
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { Search, X } from 'lucide-react';
import './suspects.css';
import type { ViewProps } from '../base/viewTypes';
import { formatDateTime, formatDuration } from '../base/dateUtils';
import { runSliced, useCDRContext } from '../cdr';
import { entityProfileSteps, warmEntityIndexSteps, type EntityProfileResult, type EntitySources } from './entityProfile';
import { ProfilerIndexSession, profilerWorkerAvailable } from './profilerIndexClient';
import { clearSearchHistory, historyNotice, loadSearchHistory, recordSearch } from './entityProfilerHistory';
import { pendingWrites } from './pendingWrites';
import { UnifiedActivityTimeline } from './UnifiedActivityTimeline';
import { useEntitySources } from './useEntitySources';
import { SuspectsHead } from './SuspectsViewKit';

const money = (n: number) => n.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function Figure({ label, value }: { label: string; value: string | number }) {
  return (
    <div className="case-field">
      <dt>{label}</dt>
      <dd>{typeof value === 'number' ? value.toLocaleString('en-US') : value}</dd>
    </div>
  );
}

function ProfileSummary({ result }: { result: EntityProfileResult }) {
  const { profile } = result;
  const [contactFilter, setContactFilter] = useState('');
  const cdr = profile.cdrData;
  const contacts = useMemo(() => {
    const q = contactFilter.trim().toLowerCase();
    return (cdr?.topCallContactsCDR ?? []).filter((c) => c.number.toLowerCase().includes(q));
  }, [cdr, contactFilter]);
  const when = (d: Date | null) => (d ? formatDateTime(d) : 'N/A');
  return (
    <>
      <section className="card profiler-card" aria-label="General Information">
        <h2>General Information</h2>
        <dl className="case-fields">
          <Figure label="ID" value={profile.id} />
          <Figure label="Type" value={profile.type} />
          <Figure label="First Seen" value={when(profile.general.firstSeen)} />
          <Figure label="Last Seen" value={when(profile.general.lastSeen)} />
          <Figure label="Total Records" value={profile.general.totalRecordsAcrossSources} />
        </dl>
        <div className="profiler-chips" aria-label="Data Sources">
          <span className="small">Data Sources</span>
          {profile.general.dataSources.map((s) => (
            <span key={s} className="badge badge-shared">
              {s}
            </span>
          ))}
        </div>
        {profile.general.recordsPerSource && (
          <p className="small muted" data-testid="records-per-source">
            {`Records per source: ${profile.general.dataSources.map((s) => `${s} ${(profile.general.recordsPerSource?.[s] ?? 0).toLocaleString()}`).join(', ')} (the case report counts the same records)`}
          </p>
        )}
      </section>
      <div className="profiler-grid">
        {cdr && (
          <section className="card profiler-card" aria-label="CDR Summary">
            <h2>CDR Summary</h2>
            <dl className="case-fields">
              <Figure label="Outgoing Calls" value={cdr.callStats.outgoing} />
              <Figure label="Incoming Calls" value={cdr.callStats.incoming} />
              <Figure label="Total Call Duration" value={formatDuration(cdr.callStats.totalDurationSeconds)} />
              <Figure label="Unique Call Contacts" value={cdr.callStats.uniqueContacts} />
            </dl>
            <p className="small muted">Each call and SMS counts once: a call held in both parties' files is one call (as in the case report).</p>
            <div className="case-details-head">
              <strong className="small">Top Call Contacts:</strong>
              <input type="search" className="profiler-input-small" placeholder="Filter..." aria-label="Filter call contacts" value={contactFilter} onChange={(e) => setContactFilter(e.target.value)} />
            </div>
            <ul className="profiler-list">
              {contacts.map((c) => (
                <li key={c.number}>
                  <span className="mono">{c.number}</span> <span className="muted small">{`${c.count} calls`}</span>
                </li>
              ))}
            </ul>
          </section>
        )}
        {profile.mfsDataList?.map((m) => (
          <section key={m.serviceName} className="card profiler-card" aria-label={`${m.serviceName} Summary`}>
            <h2>{`${m.serviceName} Summary`}</h2>
            <dl className="case-fields">
              <Figure label="Total Sent" value={money(m.totalSentAmount)} />
              <Figure label="Total Received" value={money(m.totalReceivedAmount)} />
              <Figure label="Transactions" value={m.transactionCount} />
            </dl>
          </section>
        ))}
      </div>
    </>
  );
}

/** The profile through the index worker; here in slices where none runs or it fails. */
async function profileOf(
  id: string,
  sources: EntitySources,
  session: ProfilerIndexSession | null,
  signal: AbortSignal,
  onProgress: (share: number) => void,
): Promise<EntityProfileResult | null> {
  if (session) {
    try {
      return await session.profile(id, { signal, onProgress });
    } catch (e) {
      if (signal.aborted) throw e;
      // A session closed under the search (the sources changed) ends it without a fault.
      if ((e as Error).name !== 'AbortError') console.warn('The profiler index worker failed; searching here:', e);
    }
  }
  return runSliced(entityProfileSteps(id, sources), { signal, onProgress });
}

export function EntityProfilerView(_props: Partial<ViewProps>) {
  const sources = useEntitySources();
  const [input, setInput] = useState('');
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [result, setResult] = useState<EntityProfileResult | null>(null);
  const [history, setHistory] = useState<string[]>([]);
  const historyWaiting = useSyncExternalStore(pendingWrites.subscribe, historyNotice, historyNotice);
  const run = useRef<AbortController | null>(null);

  useEffect(() => {
    let live = true;
    void loadSearchHistory().then((list) => {
      if (live && list.length > 0) setHistory(list);
    });
    return () => {
      live = false;
      run.current?.abort();
    };
  }, []);

  // The stores' number indexes are built in the background while the
  // investigator types, so the first search reads them ready-made: on the
  // index worker where one starts, else here in slices.
  const cdrFiles = useCDRContext().uploadedFiles;
  const warming = useRef<AbortController | null>(null);
  const session = useRef<ProfilerIndexSession | null>(null);
  useEffect(() => {
    if (profilerWorkerAvailable()) {
      const s = new ProfilerIndexSession(sources, { cdrFiles });
      session.current = s;
      s.warm().catch((e: unknown) => {
        if ((e as Error).name !== 'AbortError') console.warn('The profiler index could not be prepared:', e);
      });
      return () => {
        s.close();
        if (session.current === s) session.current = null;
      };
    }
    const controller = new AbortController();
    warming.current = controller;
    runSliced(warmEntityIndexSteps(sources), { signal: controller.signal, budgetMs: 25 }).catch(() => undefined);
    return () => controller.abort();
  }, [sources, cdrFiles]);

  const search = async (text: string) => {
    const id = text.trim();
    if (!id) {
      setError('Please enter an MSISDN or IMEI to search.');
      return;
    }
    run.current?.abort();
    // The search builds whatever the warm-up has not finished yet.
    warming.current?.abort();
    const controller = new AbortController();
    run.current = controller;
    setResult(null);
    setError(null);
    setProgress(0);
    setBusy(true);
    try {
      await wait(50);
      const found = await profileOf(id, sources, session.current, controller.signal, setProgress);
      if (controller.signal.aborted) return;
      if (!found) {
        setError(`Entity '${id}' not found in any data source.`);
        return;
      }
      setResult(found);
      setHistory(await recordSearch(history, id));
    } catch (e) {
      if ((e as Error).name === 'AbortError') return;
      setError(`An error occurred: ${(e as Error).message}`);
    } finally {
      if (run.current === controller) {
        run.current = null;
        setBusy(false);
      }
    }
  };

  const cancel = () => {
    run.current?.abort();
    run.current = null;
    setBusy(false);
  };

  return (
    <div className="suspects-view" data-view="entityProfiler">
      <SuspectsHead title="Entity Profiler" subtitle="Follow one MSISDN or IMEI across every loaded source." />
      <section className="card profiler-card">
        <div className="suspects-toolbar">
          <input
            type="search"
            aria-label="MSISDN or IMEI"
            placeholder="Enter MSISDN or IMEI..."
            value={input}
            onChange={(e) => setInput(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter' && !busy) void search(input);
            }}
          />
          <button type="button" className="btn btn-primary" disabled={busy || input.trim() === ''} onClick={() => void search(input)}>
            <Search size={16} aria-hidden="true" /> Generate Profile
          </button>
          {busy && (
            <button type="button" className="btn" onClick={cancel}>
              <X size={16} aria-hidden="true" /> Cancel
            </button>
          )}
        </div>
        {busy && (
          <div className="profiler-progress" role="progressbar" aria-label="Searching" aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(progress * 100)}>
            <div style={{ width: `${Math.round(progress * 100)}%` }} />
          </div>
        )}
        {error && (
          <p className="suspects-form-error" role="alert">
            {error}
          </p>
        )}
        {historyWaiting && (
          <p className="save-status-notice" role="status" data-testid="history-waiting">
            {historyWaiting}
          </p>
        )}
        {history.length > 0 && (
          <div className="profiler-chips" aria-label="Recent Searches">
            <span className="small">Recent Searches</span>
            {history.map((h) => (
              <button
                type="button"
                key={h}
                className="profiler-chip"
                disabled={busy}
                onClick={() => {
                  setInput(h);
                  void search(h);
                }}
              >
                {h}
              </button>
            ))}
            <button type="button" className="btn btn-small" onClick={() => void clearSearchHistory(history).then(setHistory)}>
              Clear
            </button>
          </div>
        )}
      </section>
      {result ? (
        <>
          <ProfileSummary key={`${result.profile.id}-${result.profile.profileGeneratedAt.getTime()}`} result={result} />
          <UnifiedActivityTimeline key={`t-${result.profile.id}-${result.profile.profileGeneratedAt.getTime()}`} events={result.events} />
        </>
      ) : (
        !busy && !error && <p className="muted suspects-empty">Enter an identifier to generate its unified profile from all loaded data sources.</p>
      )}
    </div>
  );
}
