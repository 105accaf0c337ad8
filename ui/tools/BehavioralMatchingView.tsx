// "Behavioral Matching": compares two numbers' behavioural fingerprints and
// scores how alike they behave.
import { useEffect, useMemo, useRef, useState } from 'react';
import { Bar, BarChart, Legend, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { AlertPanel } from '../base/AlertPanel';
import { downloadCSV, fileSafeName } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { useCDRContext, useCdrAnalysis, useCdrGraphView, type BehavioralFingerprint } from '../cdr';
import { calculateBehavioralSimilarity, similarityBand, type BehavioralSimilarityResult } from './behavioralSimilarity';
import './tools.css';

const towersLine = (f: BehavioralFingerprint) => {
  const first = f.topTowers.slice(0, 5).map((t) => `${t.towerId} (${t.count})`).join(', ');
  return f.topTowers.length > 5 ? `${first} +${f.topTowers.length - 5} more` : first || 'None';
};

function profileRows(f: BehavioralFingerprint): Array<[string, string]> {
  return [
    [`Fingerprint Details for ${f.number}`, ''],
    ['Total Interactions', String(f.totalInteractions)],
    ['Avg Call Duration (s)', String(Math.round(f.avgCallDurationSeconds))],
    ['Call Directionality', f.callDirectionality],
    ['SMS Directionality', f.smsDirectionality],
    ['Primary Activity Focus', f.primaryActivityFocus],
    ['Dominant Time Slot', f.dominantTimeSlot],
    ['Top Towers', f.topTowers.length ? f.topTowers.map((t) => `${t.towerId} (${t.count})`).join('; ') : 'None'],
    ['Hourly Activity', f.hourlyActivity.map((h) => `${h.name}:${h.count}`).join('; ')],
    ['Daily Activity', f.dailyActivity.map((h) => `${h.name}:${h.count}`).join('; ')],
  ];
}

/** The comparison's CSV rows, in the order the export lays them out. */
export function comparisonRows(r: BehavioralSimilarityResult): unknown[][] {
  const sep = ['---', '---', '---', '---', '---'];
  const chart = (v: string, metric: string) => (v === 'Chart' ? `${metric} Data (see details)` : v);
  return [
    ...r.similarityComponents.map((c) => [c.metricName, chart(c.valueA, c.metricName), chart(c.valueB, c.metricName), c.score.toFixed(3), c.description]),
    sep, ['Overall Similarity Score (%)', r.overallSimilarityScore, '', '', 'Weighted average of component scores.'],
    sep, ['Detailed Profile A', '', '', '', ''], ...profileRows(r.fingerprintA).map(([k, v]) => [k, v, '', '', '']),
    sep, ['Detailed Profile B', '', '', '', ''], ...profileRows(r.fingerprintB).map(([k, v]) => ['', '', k, v, '']),
  ];
}

type Activity = BehavioralFingerprint['hourlyActivity'];

function PatternChart({ title, data, color }: { title: string; data: Activity; color: string }) {
  return (
    <div>
      <h5 style={{ margin: '0.5rem 0 0.25rem' }}>{title}</h5>
      <div style={{ height: 100 }}>
        <ResponsiveContainer width="100%" height="100%">
          <BarChart data={data}>
            <XAxis dataKey="name" tick={{ fontSize: 9 }} interval="preserveStartEnd" />
            <YAxis allowDecimals={false} width={24} tick={{ fontSize: 9 }} />
            <Tooltip />
            <Bar dataKey="count" fill={color} isAnimationActive={false} />
          </BarChart>
        </ResponsiveContainer>
      </div>
    </div>
  );
}

function ProfileCard({ f, color }: { f: BehavioralFingerprint; color: string }) {
  return (
    <div className="card" style={{ borderTop: `4px solid ${color}` }} data-testid="profile-card">
      <h4 style={{ marginTop: 0 }}>Profile Details: {f.number}</h4>
      <p>Interactions: {f.totalInteractions} · Avg Duration: {Math.round(f.avgCallDurationSeconds)}s · Time Slot: {f.dominantTimeSlot}</p>
      <p>Call Direction: {f.callDirectionality} · SMS Direction: {f.smsDirectionality} · Activity Focus: {f.primaryActivityFocus}</p>
      <p>Top Towers ({f.topTowers.length}): {towersLine(f)}</p>
      <PatternChart title="Hourly Activity Pattern" data={f.hourlyActivity} color={color} />
      <PatternChart title="Daily Activity Pattern" data={f.dailyActivity} color={color} />
    </div>
  );
}

/**
 * The two series of a comparison chart: keyed by position (a number's last
 * digits may be another's too), named by the last 4 characters, with the
 * profile letter added when those coincide.
 */
export function comparisonSeries(a: Activity, b: Activity, numberA: string, numberB: string) {
  const shortA = numberA.slice(-4);
  const shortB = numberB.slice(-4);
  const same = shortA === shortB;
  return {
    data: a.map((x, i) => ({ name: x.name, a: x.count, b: b[i]?.count ?? 0 })),
    series: [
      { key: 'a', name: same ? `A ${shortA}` : shortA, color: '#3b82f6' },
      { key: 'b', name: same ? `B ${shortB}` : shortB, color: '#10b981' },
    ],
  };
}

function Distribution({ title, a, b, numberA, numberB }: { title: string; a: Activity; b: Activity; numberA: string; numberB: string }) {
  const { data, series } = comparisonSeries(a, b, numberA, numberB);
  return (
    <div>
      <h4>{title}</h4>
      <div style={{ height: 200 }}>
        <ResponsiveContainer width="100%" height="100%">
          <BarChart data={data}>
            <XAxis dataKey="name" tick={{ fontSize: 10 }} />
            <YAxis allowDecimals={false} width={30} />
            <Tooltip />
            <Legend />
            {series.map((s) => <Bar key={s.key} dataKey={s.key} name={s.name} fill={s.color} isAnimationActive={false} />)}
          </BarChart>
        </ResponsiveContainer>
      </div>
    </div>
  );
}

const NO_FINGERPRINTS: BehavioralFingerprint[] = [];

export function BehavioralMatchingView(_props: ViewProps) {
  const { isLoading, error, uploadedFiles, filesToAnalyze } = useCDRContext();
  // Large lists are analysed in slices: the view shows the progress meanwhile.
  const { value, progress } = useCdrAnalysis('behavioralFingerprints');
  const behavioralFingerprints = value ?? NO_FINGERPRINTS;
  const { targetNumberForBehavioralProfile, setTargetNumberForBehavioralProfile } = useCdrGraphView();
  const [a, setA] = useState('');
  const [b, setB] = useState('');
  const [result, setResult] = useState<BehavioralSimilarityResult | null>(null);
  const aList = useRef<HTMLSelectElement>(null);
  const numbers = useMemo(() => behavioralFingerprints.map((f) => f.number).sort((x, y) => (x < y ? -1 : x > y ? 1 : 0)), [behavioralFingerprints]);
  const byNumber = useMemo(() => new Map(behavioralFingerprints.map((f) => [f.number, f])), [behavioralFingerprints]);

  // A number handed over by the activity ranking is taken once, then cleared in the store.
  useEffect(() => {
    if (targetNumberForBehavioralProfile && byNumber.has(targetNumberForBehavioralProfile)) {
      setA(targetNumberForBehavioralProfile);
      setB('');
      setResult(null);
      setTargetNumberForBehavioralProfile(null);
      aList.current?.focus();
    }
  }, [targetNumberForBehavioralProfile, byNumber, setTargetNumberForBehavioralProfile]);

  if (isLoading) return <LoadingSpinner message="Loading behavioral data..." />;
  if (!value) return <LoadingSpinner message={`Profiling numbers... ${Math.round(progress * 100)}%`} />;
  if (error) return <AlertPanel type="error" title="Error" message={error} />;
  if (uploadedFiles.length === 0) return <AlertPanel type="upload" title="No Files Uploaded" message="Please upload CDR files to analyze behavioral patterns." />;
  if (filesToAnalyze.length === 0) return <AlertPanel type="filter" title="No Files Selected" message="Please select files in 'Filter Controls' to analyze." />;
  if (behavioralFingerprints.length === 0) return <AlertPanel type="info" title="No Data" message="No behavioral data to analyze. Ensure records have AParty/BParty and timestamps." />;

  const compare = () => {
    if (!a || !b || a === b) {
      window.alert('Please select two different numbers to compare.');
      return;
    }
    const fa = byNumber.get(a);
    const fb = byNumber.get(b);
    if (!fa || !fb) {
      window.alert('Could not find fingerprint data for one or both selected numbers.');
      return;
    }
    setResult(calculateBehavioralSimilarity(fa, fb));
  };
  const color = (s: number) => (s >= 75 ? '#16a34a' : s >= 50 ? '#f59e0b' : '#dc2626');

  return (
    <div className="tools-view" data-testid="behavioral-matching-view">
      <h2>Behavioral Profile Comparison</h2>
      <p className="muted">Advanced behavioral pattern analysis and similarity detection between two numbers</p>
      <div className="card tools-actions">
        <label>Profile A{' '}
          <select ref={aList} value={a} onChange={(e) => { setA(e.target.value); if (e.target.value === b) setB(''); }} data-testid="profile-a">
            <option value="">-- Select Number A --</option>
            {numbers.map((n) => <option key={n} value={n}>{n}</option>)}
          </select>
        </label>
        <label>Profile B{' '}
          <select value={b} onChange={(e) => setB(e.target.value)} data-testid="profile-b">
            <option value="">-- Select Number B --</option>
            {numbers.filter((n) => n !== a).map((n) => <option key={n} value={n}>{n}</option>)}
          </select>
        </label>
        <button type="button" className="btn btn-primary" disabled={!a || !b || a === b} onClick={compare}>Compare Profiles</button>
        {result && (
          <button type="button" className="btn btn-small" onClick={() => downloadCSV(`behavioral_comparison_${fileSafeName(result.numberA)}_vs_${fileSafeName(result.numberB)}.csv`,
            comparisonRows(result), ['Metric', `Number A: ${result.numberA}`, `Number B: ${result.numberB}`, 'Component Score (0-1)', 'Description'])}>Export Comparison</button>
        )}
      </div>
      {result && (
        <>
          <section className="card" data-testid="similarity-result">
            <h3 style={{ marginTop: 0 }}>Comparison Result</h3>
            <p>{result.numberA} → {result.numberB}</p>
            <p className="tools-stat-value" style={{ color: color(result.overallSimilarityScore) }}>{result.overallSimilarityScore.toFixed(1)}% Similar</p>
            <p><strong>{similarityBand(result.overallSimilarityScore)}</strong></p>
          </section>
          <div className="tools-two">
            <ProfileCard f={result.fingerprintA} color="#3b82f6" />
            <ProfileCard f={result.fingerprintB} color="#10b981" />
          </div>
          <section className="card">
            <h3 style={{ marginTop: 0 }}>Activity Pattern Comparison</h3>
            <div className="tools-two">
              <Distribution title="Hourly Activity Distribution" a={result.fingerprintA.hourlyActivity} b={result.fingerprintB.hourlyActivity} numberA={result.numberA} numberB={result.numberB} />
              <Distribution title="Daily Activity Distribution" a={result.fingerprintA.dailyActivity} b={result.fingerprintB.dailyActivity} numberA={result.numberA} numberB={result.numberB} />
            </div>
          </section>
          <section className="card">
            <h3 style={{ marginTop: 0 }}>Similarity Breakdown</h3>
            {result.similarityComponents.map((c) => (
              <div key={c.metricName} style={{ marginBottom: '0.6rem' }}>
                <div className="tools-section-head" style={{ marginBottom: 0 }}><strong>{c.metricName}</strong><span>{(c.score * 100).toFixed(1)}%</span></div>
                <div className="tools-bar"><span style={{ width: `${c.score * 100}%`, background: color(c.score * 100) }} /></div>
                <div className="small muted">{c.description}{c.valueA !== 'Chart' ? ` — A: ${c.valueA} · B: ${c.valueB}` : ''}</div>
              </div>
            ))}
            <p className="small muted">Note: Similarity scores are heuristic and intended for indicative analysis. Low interaction counts can affect reliability.</p>
          </section>
        </>
      )}
    </div>
  );
}
