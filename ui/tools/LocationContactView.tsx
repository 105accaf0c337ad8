// "Location Contact": whom a target called after moving away from its home
// tower, split into new contacts and contacts kept from home, with an AI summary.
import { useEffect, useMemo, useRef, useState } from 'react';
import { formatEpochDateTime, formatDuration } from '../base/dateUtils';
import { downloadCSV, fileSafeName } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { runSliced, useCDRContext } from '../cdr';
import { requestAiSummary } from './aiSummary';
import {
  buildLocationContactSummaryPrompt, LOCATION_CONTACT_CSV_HEADERS, locationContactSteps, suggestNewLocations, type LocationContact,
  type LocationContactAnalysis, type SuggestedLocation,
} from './locationContacts';
import { AiSummaryPanel, Pager, ProgressLine, StatTile, ToolsSection, ToolsTable, usePaged, type ToolsColumn } from './toolsKit';
import './tools.css';

const PAGE = 5;
const MEDALS = ['🥇', '🥈', '🥉'];
const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

const CONTACT_COLUMNS: ToolsColumn<LocationContact>[] = [
  { label: 'Contact', cell: (c) => c.contactNumber }, { label: 'Calls', cell: (c) => c.callCountInNewLocation },
  { label: 'Duration', cell: (c) => formatDuration(c.totalDurationInNewLocation) },
  { label: 'First Call', cell: (c) => formatEpochDateTime(c.firstCallTimestampInNewLocation ?? NaN) },
  { label: 'Last Call', cell: (c) => formatEpochDateTime(c.lastCallTimestampInNewLocation ?? NaN) },
];

function ContactTable({ title, kind, target, rows, testId }: { title: string; kind: 'new' | 'maintained'; target: string; rows: LocationContact[]; testId: string }) {
  const { current, pages, setPage, slice } = usePaged(rows, PAGE);
  const exportCsv = () => downloadCSV(`location_contact_analysis_${kind}_${fileSafeName(target)}.csv`, rows.map((c) => [
    c.contactNumber, c.callCountInNewLocation, c.totalDurationInNewLocation, formatEpochDateTime(c.firstCallTimestampInNewLocation ?? NaN),
    formatEpochDateTime(c.lastCallTimestampInNewLocation ?? NaN),
  ]), LOCATION_CONTACT_CSV_HEADERS);
  return (
    <ToolsSection testId={testId} title={<>{title} <span className="badge">{rows.length} {rows.length === 1 ? 'contact' : 'contacts'}</span></>}
      actions={rows.length > 0 && <button type="button" className="btn btn-small" onClick={exportCsv}>Export CSV</button>}>
      {rows.length === 0 ? <p className="muted">No contacts found for this category.</p> : (
        <>
          <ToolsTable rows={slice} rowKey={(c) => c.contactNumber} columns={CONTACT_COLUMNS} />
          {pages > 1 && <Pager page={current} pages={pages} onPage={setPage} />}
        </>
      )}
    </ToolsSection>
  );
}

export function LocationContactView(_props: ViewProps) {
  const { globallyFilteredRecords, getUniqueValues } = useCDRContext();
  const targets = useMemo(() => [...getUniqueValues('APARTY')].sort(), [getUniqueValues]);
  const [target, setTarget] = useState('');
  const [afterDay, setAfterDay] = useState('');
  const [suggestions, setSuggestions] = useState<SuggestedLocation[] | null>(null);
  const [chosen, setChosen] = useState<SuggestedLocation | null>(null);
  const [analysis, setAnalysis] = useState<LocationContactAnalysis | null>(null);
  const [summary, setSummary] = useState('');
  const [summaryError, setSummaryError] = useState('');
  const [finding, setFinding] = useState(false);
  const [analysing, setAnalysing] = useState(false);
  const [summarising, setSummarising] = useState(false);
  const [error, setError] = useState('');
  const [progress, setProgress] = useState<{ current: number; total: number } | null>(null);
  const [showAll, setShowAll] = useState(false);
  const ticket = useRef(0);
  useEffect(() => () => {
    ticket.current++;
  }, []);

  const chooseTarget = async (t: string) => {
    const mine = ++ticket.current;
    setTarget(t);
    setChosen(null);
    setAnalysis(null);
    setError('');
    setShowAll(false);
    if (!t) {
      setSuggestions(null);
      return;
    }
    setFinding(true);
    setSuggestions(null);
    await pause(100);
    if (ticket.current !== mine) return;
    try {
      const result = suggestNewLocations(globallyFilteredRecords, t);
      if (result.ok) setSuggestions(result.suggestions);
      else setError(result.error);
    } catch (e) {
      console.error('Finding new locations failed:', e);
      setError('An error occurred while finding new locations.');
    } finally {
      setFinding(false);
    }
  };

  const chooseTower = async (s: SuggestedLocation) => {
    if (chosen?.towerId === s.towerId) {
      ticket.current++;
      setChosen(null);
      setAnalysis(null);
      setAnalysing(false);
      setSummarising(false);
      return;
    }
    const mine = ++ticket.current;
    setChosen(s);
    setAnalysis(null);
    setSummary('');
    setSummaryError('');
    setError('');
    setAnalysing(true);
    try {
      const result = await runSliced(locationContactSteps(globallyFilteredRecords, target, s, afterDay, (current, total) => setProgress({ current, total })));
      if (ticket.current !== mine) return;
      setAnalysis(result);
      setAnalysing(false);
      setProgress(null);
      setSummarising(true);
      const answer = await requestAiSummary(buildLocationContactSummaryPrompt(result));
      if (ticket.current !== mine) return;
      if (answer.ok) setSummary(answer.text);
      else setSummaryError(answer.message);
      setSummarising(false);
    } catch (e) {
      console.error('Location contact analysis failed:', e);
      if (ticket.current === mine) setError('An error occurred during analysis.');
    } finally {
      if (ticket.current === mine) {
        setAnalysing(false);
        setProgress(null);
      }
    }
  };

  const list = suggestions ?? [];
  const shown = showAll ? list : list.slice(0, 4);
  return (
    <div className="tools-view" data-testid="location-contact-view">
      <div>
        <h2>Location Based Contact Analysis</h2>
        <p className="muted">Analyze contact pattern changes when a number moves between locations</p>
      </div>
      <section className="card tools-section tools-two">
        <label>Target Number<br />
          <select value={target} onChange={(e) => void chooseTarget(e.target.value)} aria-label="Target Number">
            <option value="">-- Select a Number --</option>
            {targets.map((t) => <option key={t} value={t}>{t}</option>)}
          </select>
        </label>
        <label>Filter New Contacts After Date (Optional)<br />
          <input type="date" value={afterDay} onChange={(e) => setAfterDay(e.target.value)} aria-label="Filter New Contacts After Date" />
          <div className="small muted">If set, only new contacts made on or after this date will be shown.</div>
        </label>
      </section>
      {error && <p className="tools-warning" role="alert">{error}</p>}
      {finding && <p className="muted">Finding potential new locations...</p>}
      {suggestions && (
        <ToolsSection title="Suggested New Locations" testId="location-suggestions" actions={<span className="small muted">Target: {target}</span>}>
          {list.length === 0 ? <p className="muted">No significant new location patterns found for this target after their last known home activity.</p> : (
            <>
              <div className="tools-two">
                {shown.map((s, i) => (
                  <button key={s.towerId} type="button" data-testid="location-suggestion"
                    className={`tools-suggestion${chosen?.towerId === s.towerId ? ' tools-open' : ''}`}
                    disabled={analysing && chosen?.towerId !== s.towerId} onClick={() => void chooseTower(s)}>
                    <div><strong>{i < 3 ? `${MEDALS[i]} ` : ''}{s.address || 'Unknown Address'}</strong></div>
                    <div className="small">{s.towerId} · {s.recordCount} records</div>
                    <div className="small muted">First seen: {formatEpochDateTime(s.firstSeen)}</div>
                  </button>
                ))}
              </div>
              {list.length > 4 && (
                <button type="button" className="btn btn-small" onClick={() => setShowAll((v) => !v)}>{showAll ? 'Show Less' : `Show ${list.length - 4} More`}</button>
              )}
              <p className="small muted">Sorted by activity. Click a location to initiate analysis based on its first appearance date.</p>
            </>
          )}
        </ToolsSection>
      )}
      {chosen && analysing && (
        progress ? <ProgressLine label="Processing records..." fraction={progress.current / progress.total} counts={progress} /> : <p className="muted">Analyzing contacts...</p>
      )}
      {chosen && analysis && (
        <div className="tools-view" style={{ padding: 0 }} data-testid="location-analysis">
          <AiSummaryPanel busy={summarising} error={summaryError} summary={summary} />
          <div className="tools-cards">
            <StatTile label="New Contacts" value={analysis.newContactsMade.length} />
            <StatTile label="Maintained Contacts" value={analysis.maintainedHomeContacts.length} />
            <StatTile label="Home Towers" value={analysis.homeTowersIdentified.filter((t) => t !== 'N/A').length} hint={analysis.homeTowersIdentified.join(', ')} />
            <StatTile label="New Location" value={analysis.newLocationTowersActive.length} hint={analysis.newLocationTowersActive.join(', ')} />
          </div>
          <ContactTable key={`new-${chosen.towerId}`} title="New Contacts Made" kind="new" target={target} rows={analysis.newContactsMade} testId="new-contacts" />
          <ContactTable key={`kept-${chosen.towerId}`} title="Maintained Home Contacts" kind="maintained" target={target} rows={analysis.maintainedHomeContacts} testId="maintained-contacts" />
        </div>
      )}
    </div>
  );
}
