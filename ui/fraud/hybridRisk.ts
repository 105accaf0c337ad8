// The layered fraud run: the deterministic rule signals and the account-level
// detectors' findings, the patterns an AI model reads from a summary of the
// same transactions, and one risk score built from them. The AI answer is untrusted input: it is checked field by
// field, clamped and capped, and when the AI step fails the score stands on
// the rules alone and says so.
import { DEFAULT_AI_MODEL, executeAICallWithRetry, generateAIContent } from '../online';
import { accountLegs, runFraudRules, type MfsTransaction, type RuleSignal } from './mfsTransactions';
import { groupDigits } from './amountText';
import { typologyDisplayName } from './fraudDetectors';
import { runFraudDetectors, type FraudDetectorResults } from './fraudDetectorResults';

export type Severity = 'Low' | 'Medium' | 'High';

export interface AiFraudPattern {
  patternId: string;
  patternName: string;
  severity: Severity;
  description: string;
  accounts: string[];
  fraudProbability: number;
  suggestedAction: string;
  supportingData?: Record<string, unknown>;
}

/** Whether the score rests on the rules and the AI's review, or on the rules alone. */
export type ScoreBasis = 'rules_and_ai' | 'rules_only';

/**
 * A detector's finding, scored like a rule signal of its severity: one per
 * account for what the mule and typology detectors say about it (the same
 * evidence is not counted twice), one per risky agent.
 */
export interface DetectorFinding {
  source: 'account' | 'agent';
  accounts: string[];
  severity: Severity;
  description: string;
}

export interface HybridFraudResult {
  riskScore: number;
  fraudProbability: number;
  recommendedAction: string;
  ruleSignals: RuleSignal[];
  detectorFindings: DetectorFinding[];
  aiPatterns: AiFraudPattern[];
  combinedSeverity: 'Critical' | 'High' | 'Medium' | 'Low';
  scoreBasis: ScoreBasis;
  /** How the AI step went: asked and read, failed (offline, no key, unreadable answer), or not needed (empty pool). */
  aiStatus: AiPatternOutcome['status'];
  /** Why the AI step gave nothing, when it failed (the user's sentence). */
  aiFailure?: string;
}

/** Sends a prompt to the AI model and resolves with its answer. */
export type AiCall = (prompt: string) => Promise<{ text?: unknown }>;

export const MAX_AI_PATTERNS = 50;
const MAX_PATTERN_ACCOUNTS = 50;
const MAX_TEXT = 2_000;
const SAMPLE_SIZE = 5;
const TOP_ACCOUNTS = 10;

const bdt = groupDigits;

export function buildFraudDataSummary(pool: readonly MfsTransaction[], signals: readonly RuleSignal[]): string {
  let debit = 0;
  let credit = 0;
  const accounts = new Map<string, { count: number; debit: number; credit: number }>();
  for (const t of pool) {
    if (t.direction === 'DEBIT') debit += t.amount;
    else credit += t.amount;
  }
  // Per account, what its own statement shows.
  for (const t of accountLegs(pool)) {
    if (t.accountPrimary === '') continue;
    let a = accounts.get(t.accountPrimary);
    if (!a) accounts.set(t.accountPrimary, (a = { count: 0, debit: 0, credit: 0 }));
    a.count++;
    if (t.direction === 'DEBIT') a.debit += t.amount;
    else a.credit += t.amount;
  }
  const top = [...accounts].sort((a, b) => b[1].count - a[1].count).slice(0, TOP_ACCOUNTS)
    .map(([acc, a]) => `${acc}: ${a.count} txns, debit ${bdt(a.debit)}, credit ${bdt(a.credit)}`);
  const rules = signals.length === 0 ? 'None' : signals.map((s) => `${s.ruleName} (${s.severity}): ${s.description}`).join('; ');
  const sample = pool.slice(0, SAMPLE_SIZE).map((t) =>
    `{acc: ${t.accountPrimary}, counterparty: ${t.accountCounterparty}, dir: ${t.direction}, amt: ${t.amount}, time: ${t.timestamp.toISOString()}}`);
  return [
    `- Total transactions: ${pool.length}`,
    `- Total debit: BDT ${bdt(debit)}`,
    `- Total credit: BDT ${bdt(credit)}`,
    `- Top accounts: ${top.join('; ')}`,
    `- Rule signals: ${rules}`,
    `- Sample: ${sample.join('\n')}`,
  ].join('\n');
}

export function buildFraudPrompt(summary: string): string {
  return [
    'You are an expert MFS fraud analyst for Bangladesh (bKash, Nagad, Roket). Analyze the data and detect:',
    '1. Normal behaviour baseline deviation',
    '2. Behaviour deviation scoring',
    '3. Geo-anomaly (if location hints exist)',
    '4. Peer group comparison anomalies',
    '',
    'Data Summary:',
    summary,
    '',
    'Return a JSON array of pattern objects. Each object:',
    '"patternId": string (short identifier, e.g. "behaviour_deviation")',
    '"patternName": string (short title)',
    '"severity": "Low" | "Medium" | "High"',
    '"description": string (2-3 sentences)',
    '"accounts": string[] (accounts involved)',
    '"fraudProbability": number (0-100)',
    '"suggestedAction": string (next investigative step)',
    '"supportingData": object (optional, free key/value data)',
    'If no significant patterns, return: []',
  ].join('\n');
}

const FENCED = /```(?:json)?\s*([\s\S]*?)```/i;
const SEVERITIES: ReadonlySet<string> = new Set(['Low', 'Medium', 'High']);
const clip = (v: unknown): string => (typeof v === 'string' ? v : v == null ? '' : typeof v === 'object' ? JSON.stringify(v) : String(v)).slice(0, MAX_TEXT);

export class AiAnswerError extends Error {}

/**
 * The patterns in an AI answer. Items lacking an id, a name, a known
 * severity, an account list or a numeric probability are dropped; an answer
 * that is not a JSON list is refused.
 */
export function readAiFraudPatterns(answer: unknown): AiFraudPattern[] {
  let text = typeof answer === 'string' ? answer.trim() : '';
  const fenced = FENCED.exec(text);
  if (fenced) text = fenced[1].trim();
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new AiAnswerError('The AI answer was not readable JSON.');
  }
  if (!Array.isArray(value)) throw new AiAnswerError('The AI answer was not a list of patterns.');
  const out: AiFraudPattern[] = [];
  for (const item of value) {
    if (out.length >= MAX_AI_PATTERNS) break;
    if (item === null || typeof item !== 'object') continue;
    const p = item as Record<string, unknown>;
    const id = typeof p.patternId === 'string' ? p.patternId.trim() : '';
    const name = typeof p.patternName === 'string' ? p.patternName.trim() : '';
    const prob = p.fraudProbability;
    if (!id || !name || typeof p.severity !== 'string' || !SEVERITIES.has(p.severity)) continue;
    if (!Array.isArray(p.accounts) || typeof prob !== 'number' || !Number.isFinite(prob)) continue;
    const support = p.supportingData;
    out.push({
      patternId: id.slice(0, MAX_TEXT),
      patternName: name.slice(0, MAX_TEXT),
      severity: p.severity as Severity,
      description: clip(p.description),
      accounts: p.accounts.slice(0, MAX_PATTERN_ACCOUNTS).map(clip),
      fraudProbability: Math.min(100, Math.max(0, prob)),
      suggestedAction: clip(p.suggestedAction),
      ...(support !== null && typeof support === 'object' && !Array.isArray(support) ? { supportingData: support as Record<string, unknown> } : {}),
    });
  }
  return out;
}

export interface AiPatternOutcome {
  patterns: AiFraudPattern[];
  /** "answered": the AI was asked and its answer read; "failed": the call or the answer failed; "skipped": nothing to ask about. */
  status: 'answered' | 'failed' | 'skipped';
  failure?: string;
}

const messageOf = (e: unknown) => (e instanceof Error ? e.message : typeof e === 'string' ? e : 'The AI request failed.');

/** The AI's patterns with how the step went; never rejects. */
export async function reviewWithAi(pool: readonly MfsTransaction[], signals: readonly RuleSignal[], ai: AiCall): Promise<AiPatternOutcome> {
  if (pool.length === 0) return { patterns: [], status: 'skipped' };
  try {
    const answer = await ai(buildFraudPrompt(buildFraudDataSummary(pool, signals)));
    return { patterns: readAiFraudPatterns(answer?.text), status: 'answered' };
  } catch (e) {
    return { patterns: [], status: 'failed', failure: messageOf(e) };
  }
}

const BANDS: { min: number; severity: HybridFraudResult['combinedSeverity']; action: string }[] = [
  { min: 80, severity: 'Critical', action: 'Urgent: Freeze account(s), escalate to investigation team, gather evidence bundle.' },
  { min: 60, severity: 'High', action: 'High priority: Deep-dive analysis, cross-check with CDR/LAC, prepare case file.' },
  { min: 40, severity: 'Medium', action: 'Monitor closely: Run money flow trace, check mule indicators, document findings.' },
  { min: 20, severity: 'Low', action: 'Routine review: Add to watchlist, periodic re-scan.' },
  { min: -Infinity, severity: 'Low', action: 'No immediate action required.' },
];

/** Said instead of "No immediate action required." when nothing fired but the AI part could not look. */
export const RULES_ONLY_QUIET_ACTION = 'No rule signal or detector finding. The AI part did not run, so this result rests on the rules alone: review the transactions before closing.';

const severityOfScore = (score: number, high: number): Severity => (score >= high ? 'High' : 'Medium');

const SEVERITY_RANK: Record<Severity, number> = { Low: 0, Medium: 1, High: 2 };

/** The detectors' findings that feed the score: one per flagged account (mule and typology together), one per risky agent. */
export function detectorFindingsOf(results: Pick<FraudDetectorResults, 'mule' | 'typology' | 'agent'>): DetectorFinding[] {
  const byAccount = new Map<string, DetectorFinding>();
  const add = (account: string, severity: Severity, text: string) => {
    const f = byAccount.get(account);
    if (!f) {
      byAccount.set(account, { source: 'account', accounts: [account], severity, description: `${account}: ${text}` });
      return;
    }
    if (SEVERITY_RANK[severity] > SEVERITY_RANK[f.severity]) f.severity = severity;
    f.description += `; ${text}`;
  };
  for (const m of results.mule) add(m.accountId, severityOfScore(m.muleLikelihoodScore, 70), `Mule Likelihood ${m.muleLikelihoodScore}% (${m.indicators.join('; ')})`);
  for (const t of results.typology) add(t.accountId, severityOfScore(t.matchScore, 70), `${typologyDisplayName(t.typology)} - ${t.matchScore}% (${t.indicators.join(', ')})`);
  return [
    ...byAccount.values(),
    ...results.agent.map((a): DetectorFinding => ({
      source: 'agent', accounts: a.flaggedAccounts.slice(0, 5), severity: severityOfScore(a.riskScore, 80),
      description: `Agent ${a.agentId} - risk ${a.riskScore}: ${a.indicators.join('; ')}`,
    })),
  ];
}

export function ruleScoreOf(signals: readonly { severity: Severity }[]): number {
  let score = 0;
  for (const s of signals) score += s.severity === 'High' ? 25 : s.severity === 'Medium' ? 12 : 5;
  return Math.min(100, score);
}

/**
 * The combined score. The deterministic part counts the rule signals and the
 * detectors' findings alike. With the AI's review, it and the AI weigh half
 * each (the probability leans 60 % on the AI); on the rules alone, both
 * figures are the deterministic score, so a failed AI step cannot pull the
 * score down, and a quiet result says that the AI part did not run.
 */
export function computeHybridRisk(
  signals: readonly RuleSignal[], patterns: readonly AiFraudPattern[], basis: ScoreBasis = 'rules_and_ai',
  findings: readonly DetectorFinding[] = [], aiStatus: AiPatternOutcome['status'] = basis === 'rules_only' ? 'failed' : 'answered',
): Pick<HybridFraudResult, 'riskScore' | 'fraudProbability' | 'recommendedAction' | 'combinedSeverity'> {
  const rules = ruleScoreOf([...signals, ...findings]);
  let riskScore = rules;
  let fraudProbability = rules;
  if (basis === 'rules_and_ai') {
    const ai = patterns.length === 0 ? 0 : patterns.reduce((s, p) => s + Math.min(100, Math.max(0, p.fraudProbability)), 0) / patterns.length;
    riskScore = Math.min(100, Math.round(0.5 * rules + 0.5 * ai));
    fraudProbability = Math.min(100, Math.round(0.4 * rules + 0.6 * ai));
  }
  const band = BANDS.find((b) => riskScore >= b.min)!;
  const quiet = band.min === -Infinity && aiStatus === 'failed';
  return { riskScore, fraudProbability, recommendedAction: quiet ? RULES_ONLY_QUIET_ACTION : band.action, combinedSeverity: band.severity };
}

/** `detectors`: the pool's detector results when the caller has them (else they are run here). */
export async function runHybridFraudAnalysis(pool: readonly MfsTransaction[], ai: AiCall, detectors?: FraudDetectorResults): Promise<HybridFraudResult> {
  // One turn first, so the busy state is painted before the rules hold the thread.
  await new Promise<void>((resolve) => setTimeout(resolve, 0));
  const ruleSignals = runFraudRules(pool);
  const detectorFindings = detectorFindingsOf(detectors ?? runFraudDetectors(pool));
  const review = await reviewWithAi(pool, ruleSignals, ai);
  const scoreBasis: ScoreBasis = review.status === 'answered' ? 'rules_and_ai' : 'rules_only';
  return {
    ...computeHybridRisk(ruleSignals, review.patterns, scoreBasis, detectorFindings, review.status),
    ruleSignals,
    detectorFindings,
    aiPatterns: review.patterns,
    scoreBasis,
    aiStatus: review.status,
    ...(review.failure !== undefined ? { aiFailure: review.failure } : {}),
  };
}

/** The hub's AI call: the interface's AI client with its retries, asking for JSON. */
export const fraudAiCall: AiCall = (prompt) =>
  executeAICallWithRetry(() => generateAIContent({ model: DEFAULT_AI_MODEL, contents: prompt, responseMimeType: 'application/json' }));
