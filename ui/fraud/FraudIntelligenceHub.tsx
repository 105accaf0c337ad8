// The fraud hub: the layered rule and AI run, the account-level detectors and
// the court-report notes in eight tabs over the pool of all three operators.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { formatDateTime } from '../base/dateUtils';
import { StatTile } from '../base/viewKit';
import type { ViewProps } from '../base/viewTypes';
import { parseAIError } from '../online';
import { topNetworkNodes, typologyDisplayName } from './fraudDetectors';
import { fraudAiCall, runHybridFraudAnalysis, type AiCall, type HybridFraudResult } from './hybridRisk';
import { poolFigures, type RuleSignal } from './mfsTransactions';
import { transferCountNote } from './crossOperator';
import { StatementSearchChips } from '../mobile_money';
import { indexMfsPool } from './poolIndex';
import { useFraudDetectors, type FraudDetectorResults } from './useFraudDetectors';
import { useMfsPool } from './useMfsPool';
import { FraudBox, FRAUD_TILE } from './FraudBox';
import { poolViewState } from './MfsEmptyState';
import './fraud.css';

export type HubTab = 'layered' | 'network' | 'mule' | 'typology' | 'aml' | 'timeline' | 'agent' | 'report';

export const HUB_TABS: readonly { id: HubTab; label: string }[] = [
  { id: 'layered', label: 'Layered Fraud Detection' },
  { id: 'network', label: 'Network Linkage' },
  { id: 'mule', label: 'Mule Detection' },
  { id: 'typology', label: 'Fraud Typology' },
  { id: 'aml', label: 'AML Dashboard' },
  { id: 'timeline', label: 'Behavioural Timeline' },
  { id: 'agent', label: 'Agent Risk' },
  { id: 'report', label: 'Court Report' },
];

/** The tab a view id opens: "<operator>Fraud<Tab>" selects that tab, anything else the layered run. */
export function hubTabFromViewId(viewId: string): HubTab {
  const rest = viewId.replace(/^(nagad|bkash|roket)Fraud/, '').toLowerCase();
  return HUB_TABS.some((t) => t.id === rest) ? (rest as HubTab) : 'layered';
}

export interface AmlSignal {
  type: 'structuring';
  severity: RuleSignal['severity'];
  description: string;
  accounts: string[];
  amount: number;
}

export function amlSignalsOf(result: HybridFraudResult | null): AmlSignal[] {
  if (!result) return [];
  return result.ruleSignals.filter((s) => s.ruleId === 'structuring').map((s) => ({
    type: 'structuring', severity: s.severity, description: s.description, accounts: s.accounts, amount: Number(s.supportingData.totalAmount) || 0,
  }));
}

const LINKS_SHOWN = 10;

function HubSection({ tab, title, children }: { tab: HubTab; title: string; children: ReactNode }) {
  return (
    <section className="card fraud-section" data-testid={`hub-${tab}`}>
      <h3>{title}</h3>
      {children}
    </section>
  );
}

/** The tab's findings as a list, or the line that there are none. */
function Findings<T>({ items, none, children }: { items: readonly T[]; none: string; children: (item: T, index: number) => ReactNode }) {
  return items.length === 0 ? <p className="muted">{none}</p> : <ul className="fraud-list">{items.map(children)}</ul>;
}

function LayeredTab({ result, busy, error, onRun }: { result: HybridFraudResult | null; busy: boolean; error: string | null; onRun: () => void }) {
  return (
    <section className="card fraud-section" data-testid="hub-layered">
      <div className="fraud-section-head">
        <h3>Layered Fraud Detection (Rule + AI)</h3>
        <button type="button" className="btn btn-primary" disabled={busy} onClick={onRun}>{busy ? 'Analyzing...' : 'Run Analysis'}</button>
      </div>
      {error && <p className="fraud-error" role="alert">{error}</p>}
      {!result && !error && !busy && <p className="muted">Click "Run Analysis" to run Rule + AI hybrid fraud detection.</p>}
      {result && (
        <>
          {result.aiStatus === 'failed' && (
            <p className="fraud-warning" data-testid="ai-failed">
              The AI part did not run{result.aiFailure ? `: ${result.aiFailure}` : '.'} The score below is computed from the rule signals and the detectors' findings alone (rules only).
            </p>
          )}
          <div className="fraud-boxes">
            <FraudBox label="Risk Score">
              <div className="fraud-box-value" data-testid="risk-score">{result.riskScore}</div>
              {result.scoreBasis === 'rules_only' && <div className="fraud-basis">rules only</div>}
            </FraudBox>
            <StatTile label="Fraud Probability" value={`${result.fraudProbability}%`} classes={FRAUD_TILE} />
            <FraudBox label="Severity" className={`fraud-sev-${result.combinedSeverity.toLowerCase()}`}>
              <div className="fraud-box-value">{result.combinedSeverity}</div>
            </FraudBox>
            <FraudBox label="Recommended Action" wide><div>{result.recommendedAction}</div></FraudBox>
          </div>
          <h4>Rule-Based Signals ({result.ruleSignals.length})</h4>
          <ul className="fraud-list">
            {result.ruleSignals.map((s, i) => <li key={i} className={`fraud-item fraud-sev-${s.severity.toLowerCase()}`}><strong>{s.ruleName}</strong><div>{s.description}</div></li>)}
          </ul>
          <h4>Detector Findings ({result.detectorFindings.length})</h4>
          <ul className="fraud-list" data-testid="detector-findings">
            {result.detectorFindings.map((f, i) => <li key={i} className={`fraud-item fraud-sev-${f.severity.toLowerCase()}`}><div>{f.description}</div></li>)}
          </ul>
          <h4>AI Patterns ({result.aiPatterns.length}){result.aiStatus === 'failed' ? ' - the AI part did not run' : ''}</h4>
          <ul className="fraud-list">
            {result.aiPatterns.map((p, i) => (
              <li key={i} className={`fraud-item fraud-sev-${p.severity.toLowerCase()}`}>
                <strong>{p.patternName}</strong><div>{p.description}</div>
                <div className="small muted">Probability: {p.fraudProbability}% | {p.suggestedAction}</div>
              </li>
            ))}
          </ul>
          {result.ruleSignals.length === 0 && result.detectorFindings.length === 0 && result.aiPatterns.length === 0 && (
            <p className="muted">No significant suspicious patterns detected.</p>
          )}
        </>
      )}
    </section>
  );
}

function DetectorTab({ tab, results, result }: { tab: Exclude<HubTab, 'layered' | 'report'>; results: FraudDetectorResults; result: HybridFraudResult | null }) {
  switch (tab) {
    case 'network': {
      const top = topNetworkNodes(results.network, 10);
      return (
        <HubSection tab="network" title="Multi-Account Network Linkage">
          <FraudBox label="Network Graph Summary" wide>
            <div>{results.network.nodes.length} nodes, {results.network.edges.length} edges</div>
            <div className="small muted">Top nodes by transaction count:</div>
            <ul className="fraud-inline">{top.map((n) => <li key={n.id}>{n.id} ({n.transactionCount})</li>)}</ul>
          </FraudBox>
          <h4>Linked Accounts ({results.linkage.length})</h4>
          <ul className="fraud-list">
            {results.linkage.slice(0, LINKS_SHOWN).map((l) => (
              <li key={l.accountId} className="fraud-item">
                <strong>{l.accountId}</strong>
                <div>Linked: {l.linkedAccounts.join(', ')}{l.linkedAccountCount > l.linkedAccounts.length ? ` ... (${l.linkedAccountCount} in all)` : ''}</div>
                <div className="small muted">Evidence: {l.evidence.join('; ')}</div>
              </li>
            ))}
          </ul>
        </HubSection>
      );
    }
    case 'mule':
      return (
        <HubSection tab="mule" title="Mule Account Detection">
          <Findings items={results.mule} none="No mule indicators detected.">
            {(m) => (
              <li key={m.accountId} className="fraud-item fraud-sev-high">
                <strong>{m.accountId}</strong> <span className="fraud-badge">Mule Likelihood: {m.muleLikelihoodScore}%</span>
                <ul data-testid="mule-indicators">{m.indicators.map((t) => <li key={t}>{t}</li>)}</ul>
                {/* Labelled apart from the indicators, so the figures are not read as one more of them. */}
                {Object.keys(m.supportingData).length > 0 && (
                  <p className="muted fraud-supporting">Supporting data: <code className="fraud-json">{JSON.stringify(m.supportingData)}</code></p>
                )}
              </li>
            )}
          </Findings>
        </HubSection>
      );
    case 'typology':
      return (
        <HubSection tab="typology" title="Fraud Typology (Bangladesh)">
          <Findings items={results.typology} none="No typology match.">
            {(t, i) => (
              <li key={i} className="fraud-item">
                <strong>{typologyDisplayName(t.typology)} - {t.matchScore}%</strong>
                <div>{t.description}</div>
                <div className="small muted">Indicators: {t.indicators.join(', ')}</div>
              </li>
            )}
          </Findings>
        </HubSection>
      );
    case 'aml': {
      const aml = amlSignalsOf(result);
      return (
        <HubSection tab="aml" title="AML Dashboard">
          <FraudBox label="Structuring Detection" wide>
            {aml.length === 0 ? <p className="muted">None detected.</p> : <ul>{aml.map((a, i) => <li key={i}>{a.description}</li>)}</ul>}
          </FraudBox>
          <FraudBox label="Layering / Integration" wide>
            <p className="muted">Run Layered Fraud Detection for AI-based layering patterns.</p>
          </FraudBox>
        </HubSection>
      );
    }
    case 'timeline':
      return (
        <HubSection tab="timeline" title="Behavioural Timeline">
          <p className="muted">Transaction, activity spike - এক timeline এ</p>
          <ul className="fraud-timeline">
            {results.timeline.map((e) => (
              <li key={e.id} className={e.type === 'activity_spike' ? 'fraud-spike' : undefined}>
                <span className="fraud-time">{formatDateTime(e.timestamp)}</span> <span className="fraud-badge">{e.type}</span> {e.title}
              </li>
            ))}
          </ul>
          {results.timelineTotal > results.timeline.length && <p className="small muted">Showing first {results.timeline.length} of {results.timelineTotal} events</p>}
        </HubSection>
      );
    case 'agent':
      return (
        <HubSection tab="agent" title="Agent Risk Profiling">
          <Findings items={results.agent} none="No agent-related transactions or risk indicators.">
            {(a) => (
              <li key={a.agentId} className="fraud-item fraud-sev-medium">
                <strong>{a.agentId}</strong> <span className="fraud-badge">Agent Risk Score: {a.riskScore}</span>
                <ul>{a.indicators.map((t) => <li key={t}>{t}</li>)}</ul>
                {a.flaggedAccounts.length > 0 && (
                  <div className="small">Flagged accounts: {a.flaggedAccounts.slice(0, 5).join(', ')}{a.flaggedAccounts.length > 5 ? '...' : ''}</div>
                )}
              </li>
            )}
          </Findings>
        </HubSection>
      );
  }
}

function ReportTab({ result }: { result: HybridFraudResult | null }) {
  return (
    <HubSection tab="report" title="Court Ready Report">
      <p>Generate certified forensic summary with:</p>
      <ul>
        <li>Hash verified report</li><li>Timeline reconstruction</li><li>Financial flow diagram</li><li>Certified forensic summary</li>
      </ul>
      <p className="muted">Run Layered Fraud Detection first, then use Export/Report modal for PDF with forensic details.</p>
      {result && (
        <FraudBox label="Summary for Report" wide>
          <div>Risk Score: {result.riskScore} | Fraud Probability: {result.fraudProbability}%{result.scoreBasis === 'rules_only' ? ' (rules only)' : ''}</div>
          <div>Recommended: {result.recommendedAction}</div>
        </FraudBox>
      )}
    </HubSection>
  );
}

export function FraudIntelligenceHub({ currentViewId, ai = fraudAiCall }: ViewProps & { ai?: AiCall }) {
  const poolState = useMfsPool();
  const { pool } = poolState;
  const [tab, setTab] = useState<HubTab>(() => hubTabFromViewId(currentViewId));
  useEffect(() => setTab(hubTabFromViewId(currentViewId)), [currentViewId]);
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<HybridFraudResult | null>(null);
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);
  const { results, progress } = useFraudDetectors(pool);
  const figures = useMemo(() => poolFigures(pool), [pool]);

  const gate = poolViewState(poolState, 'Fraud Intelligence ব্যবহার করতে ডেটা গ্রিড থেকে ফাইল সিলেক্ট করুন।');
  if (gate) return gate;

  const run = async () => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setResult(null);
    setError(null);
    try {
      setResult(await runHybridFraudAnalysis(pool, ai, results ?? undefined));
    } catch (e) {
      setError(parseAIError(e).userFriendlyMessage);
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return (
    <div className="fraud-view" data-testid="fraud-hub">
      <header className="fraud-header">
        <h2>MFS Fraud Intelligence Hub</h2>
        <p className="muted">bKash, Nagad, Roket - Rule + AI Hybrid | Network Linkage | Mule | Typology | AML</p>
        <StatementSearchChips />
        <p className="fraud-counts">মোট {figures.transfers} ট্রানজেকশন, {results ? indexMfsPool(pool).accountCount : '…'} অ্যাকাউন্ট</p>
        <p className="small muted" data-testid="transfer-count-note">{transferCountNote(figures, String)}</p>
      </header>
      <nav className="fraud-tabs" role="tablist">
        {HUB_TABS.map((t) => (
          <button key={t.id} type="button" role="tab" aria-selected={tab === t.id} className={tab === t.id ? 'fraud-tab active' : 'fraud-tab'} onClick={() => setTab(t.id)}>{t.label}</button>
        ))}
      </nav>
      {tab === 'layered' && <LayeredTab result={result} busy={busy} error={error} onRun={() => void run()} />}
      {tab === 'report' && <ReportTab result={result} />}
      {tab !== 'layered' && tab !== 'report' && (results
        ? <DetectorTab tab={tab} results={results} result={result} />
        : <p className="muted fraud-progress" role="status">Analysing transactions... {Math.round(progress * 100)}%</p>)}
    </div>
  );
}
