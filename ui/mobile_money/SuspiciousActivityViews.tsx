// The AI suspicious-activity review of the Nagad and bKash statements. One
// request per click; the findings are shown as cards, every text as text.
import { useState } from 'react';
import { AlertTriangle, Info, ShieldAlert } from 'lucide-react';
import { supportingLabel } from '../online';
import { useBkashContext, useNagadContext } from './StatementContexts';
import {
  buildBkashPrompt, buildNagadPrompt, runSuspiciousActivityReview, supportingValue, type MfsSuspiciousInsight,
} from './suspiciousActivity';
import './mobileMoney.css';

interface Texts {
  heading: string;
  intro: string;
  noRecordsError: string;
  processing: string;
  noFiltered: string;
  loading: string;
  noFiles: string;
}

const SEVERITY_ICON = { High: ShieldAlert, Medium: AlertTriangle, Low: Info } as const;

function InsightCard({ insight }: { insight: MfsSuspiciousInsight }) {
  const Icon = SEVERITY_ICON[insight.severity];
  return (
    <article className={`card mm-insight mm-insight-${insight.severity.toLowerCase()}`} data-testid="mm-insight">
      <h4><Icon size={18} aria-hidden="true" /> {insight.title}</h4>
      <p>{insight.description}</p>
      <span className={`mm-severity mm-severity-${insight.severity.toLowerCase()}`}>Severity: {insight.severity}</span>
      {insight.entitiesInvolved.length > 0 && (
        <div className="mm-insight-part">
          <strong>Entities Involved:</strong>
          <span className="mm-chips">{insight.entitiesInvolved.map((e, i) => <span key={i} className="mm-chip">{e}</span>)}</span>
        </div>
      )}
      {insight.supportingData && Object.keys(insight.supportingData).length > 0 && (
        <div className="mm-insight-part">
          <strong>Supporting Data:</strong>
          <ul>{Object.entries(insight.supportingData).map(([k, v]) => <li key={k}>{supportingLabel(k)}: {supportingValue(v)}</li>)}</ul>
        </div>
      )}
      {insight.suggestedAction && (
        <div className="mm-insight-part"><strong>Suggested Action:</strong> <span>{insight.suggestedAction}</span></div>
      )}
    </article>
  );
}

function SuspiciousActivityView({ testId, texts, fileCount, recordCount, isLoading, buildPrompt }: {
  testId: string; texts: Texts; fileCount: number; recordCount: number; isLoading: boolean; buildPrompt: () => string;
}) {
  const [running, setRunning] = useState(false);
  const [insights, setInsights] = useState<MfsSuspiciousInsight[] | null>(null);
  const [error, setError] = useState<string | null>(null);

  if (fileCount === 0) return <div className="mm-view mm-empty"><p>{isLoading ? texts.loading : texts.noFiles}</p></div>;

  const run = async () => {
    if (recordCount === 0) {
      setError(texts.noRecordsError);
      return;
    }
    setError(null);
    setInsights(null);
    setRunning(true);
    const result = await runSuspiciousActivityReview(buildPrompt());
    setRunning(false);
    if (result.ok) setInsights(result.insights);
    else {
      setError(result.message);
      setInsights([]);
    }
  };

  return (
    <div className="mm-view" data-testid={testId}>
      <div className="mm-toolbar">
        <div>
          <h2>{texts.heading}</h2>
          <p className="mm-sub">{texts.intro}</p>
          <p className="mm-sub"><em>Note: AI insights are based on a summary of the currently filtered data and should be cross-verified.</em></p>
        </div>
        <button type="button" className="btn btn-primary" disabled={running || recordCount === 0} onClick={() => void run()}>
          {running ? 'AI Analyzing...' : `Analyze ${recordCount} Transactions`}
        </button>
      </div>
      {error && (
        <div className="mm-error" role="alert">
          <strong>AI Analysis Error</strong>
          <p>{error}</p>
        </div>
      )}
      {running && <p className="mm-sub" role="status">{texts.processing}</p>}
      {!running && insights === null && !error && recordCount > 0 && (
        <p className="mm-sub">Click "Analyze Transactions" to initiate AI-powered suspicious activity detection.</p>
      )}
      {recordCount === 0 && <p className="mm-empty-inline">{texts.noFiltered}</p>}
      {!running && insights !== null && insights.length === 0 && !error && (
        <p className="mm-empty-inline" role="status">AI analysis complete. No specific suspicious activities were flagged by the AI in this dataset.</p>
      )}
      {insights !== null && insights.length > 0 && (
        <section>
          <h3>AI-Detected Suspicious Activities ({insights.length}):</h3>
          <div className="mm-insights">{insights.map((x, i) => <InsightCard key={i} insight={x} />)}</div>
        </section>
      )}
    </div>
  );
}

export function NagadSuspiciousActivity() {
  const { uploadedNagadFiles, globallyFilteredNagadRecords: records, isLoading } = useNagadContext();
  return (
    <SuspiciousActivityView testId="nagad-suspicious-activity" fileCount={uploadedNagadFiles.length} recordCount={records.length} isLoading={isLoading}
      buildPrompt={() => buildNagadPrompt(records)} texts={{
        heading: 'Nagad Suspicious Activity Detection (AI)',
        intro: 'Utilize AI to identify potentially suspicious transaction patterns in Nagad data.',
        noRecordsError: 'No Nagad transaction data available to analyze. Please check your filters or upload files.',
        processing: 'AI is processing Nagad transactions... This may take a few moments.',
        noFiltered: 'No Nagad records currently available for analysis. Check global filters or select files.',
        loading: 'Loading Nagad data...',
        noFiles: 'Please upload Nagad statement files to enable AI-powered suspicious activity detection.',
      }} />
  );
}

export function BkashSuspiciousActivity() {
  const { uploadedBkashFiles, globallyFilteredBkashRecords: records, isLoading } = useBkashContext();
  return (
    <SuspiciousActivityView testId="bkash-suspicious-activity" fileCount={uploadedBkashFiles.length} recordCount={records.length} isLoading={isLoading}
      buildPrompt={() => buildBkashPrompt(records)} texts={{
        heading: 'bKash Suspicious Activity Detection (AI)',
        intro: 'Utilize AI to identify potentially suspicious transaction patterns in bKash data.',
        noRecordsError: 'No bKash transaction data available to analyze. Please check your filters or upload files.',
        processing: 'AI is processing bKash transactions... This may take a few moments.',
        noFiltered: 'No bKash records currently available for analysis. Check global filters or select files.',
        loading: 'Loading bKash data...',
        noFiles: 'Please upload bKash statement files to enable AI-powered suspicious activity detection.',
      }} />
  );
}
