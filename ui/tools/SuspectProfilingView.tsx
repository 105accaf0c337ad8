// "Suspect Profiling": the activity profile of one number or handset across
// every loaded call record, with an AI summary, a print window and CSV.
import { useEffect, useMemo, useRef, useState } from 'react';
import { formatDuration } from '../base/dateUtils';
import { downloadCSV, fileSafeName } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { runSliced, useCDRContext } from '../cdr';
import { requestAiSummary } from './aiSummary';
import { printPanel } from './printPanel';
import {
  buildSuspectSummaryPrompt, DAY_NAMES, identifierType, profileIdentifiers, suspectProfileRows, suspectProfileSteps, type SuspectProfile,
} from './suspectProfile';
import { AiSummaryPanel, ProgressLine, StatTile, ToolsSection } from './toolsKit';
import './tools.css';

function Bars({ counts, labels, marked }: { counts: number[]; labels: string[]; marked: Set<number> }) {
  const max = Math.max(1, ...counts);
  return (
    <div className="tools-bars">
      {counts.map((c, i) => (
        <div key={labels[i]} title={`${labels[i]}: ${c}`}>
          {marked.has(i) && <small>{c}</small>}
          <span style={{ height: `${(c / max) * 80}%`, opacity: marked.has(i) ? 1 : 0.45 }} />
          <small className="muted">{labels[i]}</small>
        </div>
      ))}
    </div>
  );
}

const HOUR_LABELS = Array.from({ length: 24 }, (_, h) => String(h).padStart(2, '0'));

export function SuspectProfilingView(_props: ViewProps) {
  const { allRecords } = useCDRContext();
  const [typed, setTyped] = useState('');
  const [chosen, setChosen] = useState('');
  const [profile, setProfile] = useState<SuspectProfile | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [progress, setProgress] = useState<{ current: number; total: number } | null>(null);
  const [summary, setSummary] = useState('');
  const [aiBusy, setAiBusy] = useState(false);
  const [aiError, setAiError] = useState('');
  const panel = useRef<HTMLDivElement>(null);
  const run = useRef(0);
  useEffect(() => () => {
    run.current++;
  }, []);
  const identifiers = useMemo(() => profileIdentifiers(allRecords), [allRecords]);

  const summarise = async (p: SuspectProfile, ticket: number) => {
    setAiBusy(true);
    setAiError('');
    setSummary('');
    const answer = await requestAiSummary(buildSuspectSummaryPrompt(p));
    if (run.current !== ticket) return;
    if (answer.ok) setSummary(answer.text);
    else setAiError(answer.message);
    setAiBusy(false);
  };

  const generate = async (id: string) => {
    const x = id.trim();
    if (!x) return setError('Please enter or select a Suspect ID.');
    const ticket = ++run.current;
    setBusy(true);
    setError('');
    setProfile(null);
    setSummary('');
    setAiError('');
    setProgress(null);
    try {
      const p = await runSliced(suspectProfileSteps(allRecords, x), {
        onProgress: (f) => setProgress({ current: Math.round(f * allRecords.length), total: allRecords.length }),
      });
      if (run.current !== ticket) return;
      if (!p) return setError(`No records found for ${identifierType(x)}: ${x}`);
      setProfile(p);
      void summarise(p, ticket);
    } catch (e) {
      if (run.current === ticket) setError(`Could not generate the profile: ${e instanceof Error ? e.message : String(e)}`);
    } finally {
      if (run.current === ticket) {
        setBusy(false);
        setProgress(null);
      }
    }
  };

  const choose = (v: string) => {
    setChosen(v);
    setTyped('');
    if (!v) {
      run.current++;
      setProfile(null);
      setError('');
      return;
    }
    void generate(v);
  };

  const p = profile;
  const c = p?.communicationStats;
  return (
    <div className="tools-view" data-testid="suspect-profiling-view">
      <div>
        <h2>Suspect Profiling Center</h2>
        <p className="muted">Comprehensive activity analysis and behavioral profiling</p>
      </div>
      <section className="card tools-section">
        <div className="tools-actions">
          <label>Search by Number or IMEI{' '}
            <input value={typed} placeholder="Enter a Number or IMEI..." onChange={(e) => { setTyped(e.target.value); setChosen(''); }}
              onKeyDown={(e) => { if (e.key === 'Enter') void generate(typed || chosen); }} />
          </label>
          <label>Or Select from List{' '}
            <select value={chosen} onChange={(e) => choose(e.target.value)}>
              <option value="">-- Select an Entity --</option>
              {identifiers.map((v) => <option key={v} value={v}>{v}</option>)}
            </select>
          </label>
          <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void generate(typed.trim() || chosen)}>{busy ? 'Generating Profile...' : 'Generate Profile'}</button>
        </div>
        {error && <p className="tools-warning" role="alert">{error}</p>}
      </section>
      {busy && progress && progress.total > 5_000 && <ProgressLine label="Processing records..." fraction={progress.current / progress.total} counts={progress} />}
      {p && c && (
        <div ref={panel} className="tools-view" style={{ padding: 0 }} data-testid="suspect-profile">
          <div className="tools-section-head">
            <h3>Suspect Profile: {p.id} <span className="badge">{p.type}</span></h3>
            <div className="tools-actions no-print">
              <button type="button" className="btn" onClick={() => panel.current && printPanel(panel.current, 'Suspect Profile')}>Print</button>
              <button type="button" className="btn" onClick={() => downloadCSV(`suspect_profile_${fileSafeName(p.id)}.csv`, suspectProfileRows(p))}>Export CSV</button>
            </div>
          </div>
          <AiSummaryPanel busy={aiBusy} error={aiError} summary={summary} />
          <ToolsSection title="General Information">
            <div className="tools-cards">
              <StatTile label="First Seen" value={p.general.firstSeen} />
              <StatTile label="Last Seen" value={p.general.lastSeen} />
              <StatTile label="Total Records" value={p.general.totalRecords} />
              <StatTile label="Source Files" value={p.general.sourceFiles.length} />
            </div>
            <p className="small"><strong>File List:</strong> {p.general.sourceFiles.slice(0, 5).join(', ')}{p.general.sourceFiles.length > 5 ? ` +${p.general.sourceFiles.length - 5} more` : ''}</p>
          </ToolsSection>
          <ToolsSection title="Communication Statistics" testId="profile-stats">
            <div className="tools-cards">
              <StatTile label="Outgoing Calls" value={c.outgoingCalls} />
              <StatTile label="Incoming Calls" value={c.incomingCalls} />
              <StatTile label="Total Duration" value={formatDuration(c.totalCallDuration)} />
              <StatTile label="Call Contacts" value={c.uniqueCallContacts} />
              <StatTile label="Outgoing SMS" value={c.outgoingSms} />
              <StatTile label="Incoming SMS" value={c.incomingSms} />
              <StatTile label="SMS Contacts" value={c.uniqueSmsContacts} />
              <StatTile label="Total Interactions" value={c.outgoingCalls + c.incomingCalls + c.outgoingSms + c.incomingSms} />
            </div>
          </ToolsSection>
          <ToolsSection title="Activity Patterns">
            <div className="tools-two">
              <div>
                <h4>Hourly Activity Distribution</h4>
                <p className="small">Dominant: {p.activityPatterns.dominantTimeSlot}</p>
                <Bars counts={p.activityPatterns.hourCounts} labels={HOUR_LABELS}
                  marked={new Set(p.activityPatterns.hourlyActivity.map((h) => Number(h.hour.slice(0, 2))))} />
              </div>
              <div>
                <h4>Daily Activity Distribution</h4>
                <Bars counts={p.activityPatterns.dayCounts} labels={DAY_NAMES}
                  marked={new Set(p.activityPatterns.dailyActivity.map((d) => DAY_NAMES.indexOf(d.day)))} />
              </div>
            </div>
          </ToolsSection>
          <div className="tools-two">
            <ToolsSection title="Device Associations" actions={<span className="badge">{p.deviceAssociations.associatedEntities.length} {p.type === 'Number' ? 'IMEIs' : 'Numbers'}</span>}>
              {p.deviceAssociations.associatedEntities.length === 0 ? <p className="muted">No device associations found</p> : (
                <ul className="small">
                  {p.deviceAssociations.associatedEntities.slice(0, 9).map((e) => <li key={e}>{e}</li>)}
                  {p.deviceAssociations.associatedEntities.length > 9 && <li>+{p.deviceAssociations.associatedEntities.length - 9} more</li>}
                </ul>
              )}
            </ToolsSection>
            <ToolsSection title="Location Insights" actions={<span className="badge">{p.locationInsights.topTowers.length} Towers</span>}>
              {p.locationInsights.topTowers.length === 0 ? <p className="muted">No tower location data found</p> : (
                <ol className="small tools-issue-list">
                  {p.locationInsights.topTowers.map((t, i) => (
                    <li key={t.towerId}><strong>#{i + 1}</strong> {t.towerId} · {t.count} records{t.address ? ` · ${t.address}` : ''}</li>
                  ))}
                </ol>
              )}
            </ToolsSection>
          </div>
        </div>
      )}
    </div>
  );
}
