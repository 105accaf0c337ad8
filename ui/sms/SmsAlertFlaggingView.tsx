// "Alert & Flagging (AI)": every filtered message sent to the AI model one
// at a time; the answers (flag, type, category, reason) are listed as they
// arrive, with progress, a cancel button, filters, sorting and export.
import { useEffect, useMemo, useRef, useState } from 'react';
import { CircleCheck, Flag, Gavel, Lock, MessageSquare, ShieldAlert, Swords, TriangleAlert } from 'lucide-react';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { downloadCsvOrAlert } from '../base/downloadCsvOrAlert';
import { SortTable, type TableColumn } from '../base/SortTable';
import type { ViewProps } from '../base/viewTypes';
import { Pager } from '../base/viewKit';
import { useSMSContext } from './SMSContext';
import {
  CONFIRM_ABOVE, contentSnippet, FLAG_CSV_HEADERS, FLAG_PAGE_SIZE, flagCsvRows, filterFlagged, runFailureText, runSmsFlagging,
  SMS_CATEGORIES, sortFlagged, type FlaggedSms, type FlagFilter, type FlagSort, type FlagSortKey,
} from './smsFlagging';
import { na, nextAscFirst, pageCount, smsTimeText, utcDateStamp } from './smsKeys';
import './sms.css';

function FlagIcon({ r }: { r: FlaggedSms }) {
  const a = r.aiAnalysis;
  if (a.flagType === 'obscene') return <span title="Obscene" data-flag="obscene"><ShieldAlert size={16} color="#dc2626" /></span>;
  if (a.flagType === 'violent') return <span title="Violent" data-flag="violent"><Swords size={16} color="#dc2626" /></span>;
  if (a.isFlagged) return <span title="Flagged" data-flag="flagged"><Flag size={16} color="#dc2626" /></span>;
  return <span title="Not flagged" data-flag="no"><CircleCheck size={16} color="#16a34a" /></span>;
}

function CategoryCell({ category }: { category?: string }) {
  if (!category) return <>N/A</>;
  const icon = category === 'Criminal' ? <Gavel size={14} /> : category === 'Adult' ? <TriangleAlert size={14} />
    : category === 'Sensitive' ? <Lock size={14} /> : <MessageSquare size={14} />;
  return <span className="sms-nowrap">{icon} {category}</span>;
}

/** Flagged rows are tinted red, sensitive unflagged ones amber. */
const tint = (r: FlaggedSms) => {
  const a = r.aiAnalysis;
  return a.isFlagged ? 'sms-flagged' : a.category && a.category !== 'Normal' ? 'sms-sensitive' : undefined;
};

const COLUMNS: TableColumn<FlaggedSms, FlagSortKey>[] = [
  { sortKey: 'Timestamp', label: 'Timestamp', cellClass: 'sms-nowrap', cell: smsTimeText },
  { sortKey: 'Initiator', label: 'Sender', cellClass: 'sms-nowrap', cell: (r) => na(r.Initiator) },
  { sortKey: 'Recipient', label: 'Recipient', cellClass: 'sms-nowrap', cell: (r) => na(r.Recipient) },
  { sortKey: 'Content', label: 'Content Snippet', cellClass: 'sms-cut', title: (r) => r.Content, cell: (r) => contentSnippet(r.Content) },
  { sortKey: 'aiFlagged', label: 'Flagged', cell: (r) => <FlagIcon r={r} /> },
  { sortKey: 'aiCategory', label: 'Category', cell: (r) => <CategoryCell category={r.aiAnalysis.category} /> },
  { sortKey: 'aiAnalysis', label: 'AI Reason', cellClass: 'sms-wrap', cell: (r) => r.aiAnalysis.reason ?? '' },
  { sortKey: 'fileName', label: 'Source File', cellClass: 'sms-cut', title: (r) => r.fileName, cell: (r) => r.fileName },
];

export function SmsAlertFlaggingView(_props: ViewProps) {
  const { filteredSMSRecords, uploadedSMSFiles, isLoading } = useSMSContext();
  const [results, setResults] = useState<FlaggedSms[]>([]);
  const [analysing, setAnalysing] = useState(false);
  const [done, setDone] = useState(0);
  const [total, setTotal] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [cause, setCause] = useState<string | null>(null);
  const [stopping, setStopping] = useState(false);
  const [page, setPage] = useState(1);
  const [sort, setSort] = useState<FlagSort>({ key: 'Timestamp', dir: 'desc' });
  const [filter, setFilter] = useState<FlagFilter>({ flagType: '', category: '' });
  const cancel = useRef(false);
  // Leaving the view stops the run after the message in flight.
  useEffect(() => () => { cancel.current = true; }, []);

  const shown = useMemo(() => sortFlagged(filterFlagged(results, filter), sort), [results, filter, sort]);
  const pages = pageCount(shown.length, FLAG_PAGE_SIZE);
  const current = Math.min(page, pages);
  const rows = shown.slice((current - 1) * FLAG_PAGE_SIZE, current * FLAG_PAGE_SIZE);
  const n = filteredSMSRecords.length;

  if (isLoading && n === 0) return <LoadingSpinner message="Loading SMS data..." />;
  if (uploadedSMSFiles.length === 0) {
    return <div className="sms-view"><p className="sms-notice card">Please upload SMS data files to use the Alert & Flagging module.</p></div>;
  }

  const analyse = async () => {
    if (n === 0) {
      setError('No SMS records available to analyze. Please check global filters or upload data.');
      return;
    }
    if (n > CONFIRM_ABOVE && !window.confirm(`Analyze ${n} SMS messages with AI? This sends ${n} requests, one per message, and may take a while.`)) return;
    const records = filteredSMSRecords;
    cancel.current = false;
    setStopping(false);
    setError(null);
    setCause(null);
    setResults([]);
    setDone(0);
    setTotal(records.length);
    setPage(1);
    setAnalysing(true);
    try {
      await runSmsFlagging(records, {
        onProgress: (so, count) => {
          setResults(so);
          setDone(count);
        },
        onError: (text, why) => {
          setError(text);
          setCause((c) => c ?? why);
        },
        cancelled: () => cancel.current,
      });
    } catch (e) {
      setError(runFailureText(e));
    } finally {
      setAnalysing(false);
      setStopping(false);
    }
  };

  const sortBy = (key: FlagSortKey) => {
    setSort((s) => nextAscFirst(s, key));
    setPage(1);
  };
  const exportRows = () => {
    downloadCsvOrAlert(`sms_alert_flagging_report_${utcDateStamp()}.csv`, flagCsvRows(shown), FLAG_CSV_HEADERS);
  };

  return (
    <div className="sms-view" data-testid="sms-alert-flagging">
      <div className="sms-toolbar">
        <div>
          <h2>SMS Alert & Flagging Module</h2>
          <p className="sms-sub">Analyze SMS content for problematic language using AI.</p>
          <p className="sms-hint">Note: AI insights are based on a sample of currently filtered SMS records. Results may vary.</p>
        </div>
        <div className="sms-actions">
          <button type="button" className="btn btn-primary" disabled={analysing || n === 0} onClick={() => void analyse()}>
            {analysing ? 'Analyzing SMS...' : `Analyze ${n} SMS`}
          </button>
          {analysing && (
            <button type="button" className="btn" disabled={stopping} onClick={() => { cancel.current = true; setStopping(true); }}>
              Cancel
            </button>
          )}
        </div>
      </div>
      {analysing && (
        <div className="sms-progress" role="status">
          <progress max={total} value={done} />
          <span>{done} / {total} messages analysed{stopping ? ' (stopping after the current message...)' : ''}</span>
        </div>
      )}
      {error && (
        <div className="sms-error card" role="alert">
          <h3>Analysis Error</h3>
          {/* The AI client's own sentence first: it says what is wrong (no service, rate limit...). */}
          {cause && <p className="sms-error-cause">{cause}</p>}
          <div className="sms-error-detail">{error}</div>
        </div>
      )}
      {results.length === 0 ? (
        analysing ? (
          <p className="sms-notice card">AI analysis in progress...</p>
        ) : !error ? (
          <div className="card">
            <p className="sms-notice">Click "Analyze SMS" to begin AI content analysis of the current SMS data.</p>
            {n === 0 && <p className="sms-hint">(No SMS records currently loaded or matching filters for analysis)</p>}
          </div>
        ) : null
      ) : (
        <div className="card">
          <div className="sms-toolbar">
            <h3>Analysis Results ({results.length} items)</h3>
            <div className="sms-actions">
              <select aria-label="Flag type" value={filter.flagType} onChange={(e) => { setFilter({ ...filter, flagType: e.target.value as FlagFilter['flagType'] }); setPage(1); }}>
                <option value="">All Flag Types</option>
                <option value="obscene">Obscene</option>
                <option value="violent">Violent</option>
              </select>
              <select aria-label="Category" value={filter.category} onChange={(e) => { setFilter({ ...filter, category: e.target.value as FlagFilter['category'] }); setPage(1); }}>
                <option value="">All Categories</option>
                {SMS_CATEGORIES.map((c) => <option key={c} value={c}>{c}</option>)}
              </select>
              <button type="button" className="btn btn-small btn-primary" onClick={exportRows}>Export</button>
            </div>
          </div>
          {shown.length === 0 ? (
            <p className="sms-notice">No flagged messages match the current category/type filters.</p>
          ) : (
            <>
              <SortTable columns={COLUMNS} rows={rows} rowKey={(r) => r.id} rowClass={tint} className="sms-table" testId="sms-flag-results"
                wrapClass="sms-table-wrap" sortClass="sms-sortable" sort={sort} onSort={sortBy} />
              <Pager className="sms-pager" page={current} pages={pages} onPage={setPage} label={<span>Page {current} of {pages} ({shown.length} results)</span>} previousText="Prev" />
            </>
          )}
        </div>
      )}
    </div>
  );
}
