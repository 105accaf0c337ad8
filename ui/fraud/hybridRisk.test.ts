// The layered run against a loopback fake AI provider: a fenced answer, a
// bare one, out-of-range and malformed items, and a failing provider.
import { describe, expect, it } from 'vitest';
import {
  buildFraudDataSummary, computeHybridRisk, detectorFindingsOf, fraudAiCall, readAiFraudPatterns, RULES_ONLY_QUIET_ACTION, runHybridFraudAnalysis, type AiFraudPattern,
} from './hybridRisk';
import { normalizeMfsTransactions, type RuleSignal } from './mfsTransactions';
import { moneyChainRecords } from './testing/moneyChain';
import { useFakeAiProvider } from '../base/testing/fakeAiProvider';
import { MIN, T0, pay, pool, receive } from './testing/poolFixtures';

const fake = useFakeAiProvider();
const prompts = fake.prompts;
const setAnswer = (a: { status: number; text: string }) => (fake.answer = a);

const signal = (severity: RuleSignal['severity']): RuleSignal => ({
  ruleId: 'structuring', ruleName: 'r', severity, description: 'd', accounts: [], transactionIds: [], supportingData: {}, timestamp: new Date(0),
});
const pattern = (fraudProbability: number): AiFraudPattern => ({
  patternId: 'p', patternName: 'P', severity: 'High', description: '', accounts: [], fraudProbability, suggestedAction: '',
});
// Four rapid cash-in -> cash-out pairs: four High signals.
const risky = pool(...[0, 20, 40, 60].flatMap((m) => [receive('A', 'V', 1000, { at: T0 + m * MIN }), pay('A', 'X', 900, { at: T0 + (m + 1) * MIN })]));
const item = (over: Record<string, unknown>) => ({ patternId: 'dev', patternName: 'Deviation', severity: 'High', description: 'x', accounts: ['A'], fraudProbability: 80, suggestedAction: 'Check', ...over });

describe('computeHybridRisk', () => {
  it.each([
    ['four High, AI found nothing', ['High', 'High', 'High', 'High'], [], [50, 40, 'Medium', 'Monitor closely: Run money flow trace, check mule indicators, document findings.']],
    ['one Medium and a 90 % pattern', ['Medium'], [90], [51, 59, 'Medium']],
    ['no signals and a 100 % pattern', [], [100], [50, 60, 'Medium']],
    ['nothing at all', [], [], [0, 0, 'Low', 'No immediate action required.']],
  ] as const)('%s', (_, severities, probabilities, [risk, prob, band, action]) => {
    const r = computeHybridRisk(severities.map(signal), probabilities.map(pattern));
    expect([r.riskScore, r.fraudProbability, r.combinedSeverity]).toEqual([risk, prob, band]);
    if (action) expect(r.recommendedAction).toBe(action);
  });

  it('stands on the rules alone when the AI step failed', () => {
    const r = computeHybridRisk(['High', 'High', 'High', 'High'].map((s) => signal(s as 'High')), [], 'rules_only');
    expect([r.riskScore, r.fraudProbability, r.combinedSeverity]).toEqual([100, 100, 'Critical']);
  });

  it('says that the AI part did not run instead of "No immediate action required." when nothing fired', () => {
    const r = computeHybridRisk([], [], 'rules_only');
    expect([r.riskScore, r.recommendedAction]).toEqual([0, RULES_ONLY_QUIET_ACTION]);
    expect(r.recommendedAction).toContain('AI part did not run');
  });

  it('counts the detectors\' findings like rule signals', () => {
    const findings = detectorFindingsOf({
      mule: [{ accountId: 'M', muleLikelihoodScore: 80, indicators: ['x'], supportingData: {} }],
      typology: [
        { typology: 'mule_account', matchScore: 50, description: 'Mule Account pattern detected for account M', indicators: ['pass_through'], accountId: 'M' },
        { typology: 'otp_fraud', matchScore: 60, description: 'OTP Fraud pattern detected for account N', indicators: ['small_amount'], accountId: 'N' },
      ],
      agent: [{ agentId: 'AGENT', riskScore: 80, anomalyCount: 2, flaggedAccounts: ['A'], indicators: ['x', 'y'] }],
    });
    // What two detectors say about one account is one finding.
    expect(findings.map((f) => [f.source, f.accounts, f.severity])).toEqual([['account', ['M'], 'High'], ['account', ['N'], 'Medium'], ['agent', ['A'], 'High']]);
    expect(findings[0].description).toBe('M: Mule Likelihood 80% (x); Mule Account - 50% (pass_through)');
    expect(computeHybridRisk([signal('High')], [], 'rules_only', findings).riskScore).toBe(87);
  });
});

describe('readAiFraudPatterns', () => {
  it('reads a fenced answer, clamps probabilities and drops malformed items', () => {
    const text = '```json\n' + JSON.stringify([
      item({ fraudProbability: 250 }), item({ patternId: 'neg', fraudProbability: -5 }), item({ fraudProbability: '80' }),
      item({ severity: 'Severe' }), item({ patternId: '' }), item({ accounts: 'A' }), null, 'text',
    ]) + '\n```';
    expect(readAiFraudPatterns(text).map((p) => [p.patternId, p.fraudProbability])).toEqual([['dev', 100], ['neg', 0]]);
  });

  it('caps the list and the accounts, and refuses what is not a list', () => {
    const many = JSON.stringify(Array.from({ length: 80 }, () => item({ accounts: Array.from({ length: 90 }, (_, i) => i) })));
    const read = readAiFraudPatterns(many);
    expect(read).toHaveLength(50);
    expect(read[0].accounts).toHaveLength(50);
    expect(read[0].accounts[3]).toBe('3');
    expect(() => readAiFraudPatterns('{"patterns": []}')).toThrow('not a list');
    expect(() => readAiFraudPatterns('Sorry, I cannot help')).toThrow('not readable');
  });
});

describe('runHybridFraudAnalysis with the AI client', { timeout: 20_000 }, () => {
  it('combines rules and the AI answer, and sends the summary in the prompt', async () => {
    setAnswer({ status: 200, text: JSON.stringify([item({ fraudProbability: 90 })]) });
    const r = await runHybridFraudAnalysis(risky, fraudAiCall);
    expect(r.scoreBasis).toBe('rules_and_ai');
    expect([r.ruleSignals.length, r.aiPatterns.length, r.riskScore, r.fraudProbability]).toEqual([4, 1, 95, 94]);
    const prompt = prompts[prompts.length - 1];
    expect(prompt).toContain('- Total transactions: 8');
    expect(prompt).toContain('Rapid Cash-in → Cash-out (High)');
    expect(prompt.endsWith('If no significant patterns, return: []')).toBe(true);
  });

  it.each([
    ['a failing provider', { status: 400, text: 'Bad request' }, 'Analysis failed'],
    ['an answer that is not a list', { status: 200, text: '{"fraudProbability": 99}' }, 'not a list'],
  ])('says the AI failed and scores on the rules alone with %s', async (_, reply, reason) => {
    setAnswer(reply);
    const r = await runHybridFraudAnalysis(risky, fraudAiCall);
    expect(r.scoreBasis).toBe('rules_only');
    expect(r.aiFailure).toContain(reason);
    expect([r.aiPatterns, r.riskScore, r.combinedSeverity]).toEqual([[], 100, 'Critical']);
  });

  it('finds the money chain with the AI offline: rule signal, detector findings and a score', async () => {
    setAnswer({ status: 503, text: 'offline' });
    const { nagad, bkash } = moneyChainRecords();
    const r = await runHybridFraudAnalysis(normalizeMfsTransactions(bkash, nagad, []), fraudAiCall);
    expect(r.aiStatus).toBe('failed');
    expect(r.ruleSignals.map((s) => s.ruleId)).toContain('pass_through');
    expect(r.detectorFindings.map((f) => f.description)).toEqual([
      '01819556677: Mule Likelihood 30% (Pass-through chain: passed most of BDT 25,000 on within 46 minutes); Mule Account - 50% (pass_through)',
      '01713667788: Mule Likelihood 30% (Pass-through chain: passed most of BDT 24,000 on within 32 minutes); Mule Account - 50% (pass_through)',
    ]);
    expect([r.riskScore, r.combinedSeverity]).toEqual([49, 'Medium']);
    expect(r.recommendedAction).not.toBe('No immediate action required.');
  });

  it('asks nothing for an empty pool', async () => {
    const before = prompts.length;
    const r = await runHybridFraudAnalysis([], fraudAiCall);
    expect(prompts.length).toBe(before);
    expect([r.riskScore, r.combinedSeverity, r.recommendedAction, r.aiFailure]).toEqual([0, 'Low', 'No immediate action required.', undefined]);
  });
});

it('summarises totals, top accounts and the first five transactions', () => {
  const s = buildFraudDataSummary(risky, []);
  expect(s.split('\n').slice(0, 5)).toEqual([
    '- Total transactions: 8', '- Total debit: BDT 3,600', '- Total credit: BDT 4,000',
    '- Top accounts: A: 8 txns, debit 3,600, credit 4,000', '- Rule signals: None',
  ]);
  expect(s).toContain(`{acc: A, counterparty: V, dir: CREDIT, amt: 1000, time: ${new Date(T0).toISOString()}}`);
});
