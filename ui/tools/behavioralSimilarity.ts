// How alike two numbers behave: eight weighted components over their
// behavioural fingerprints (the weights add up to 0.95).
import type { BehavioralFingerprint } from '../cdr';

export interface SimilarityComponent {
  metricName: string;
  score: number;
  valueA: string;
  valueB: string;
  description: string;
}

export interface BehavioralSimilarityResult {
  numberA: string;
  numberB: string;
  fingerprintA: BehavioralFingerprint;
  fingerprintB: BehavioralFingerprint;
  similarityComponents: SimilarityComponent[];
  overallSimilarityScore: number;
}

export const behaviorSimilarityWeights = {
  'Hourly Activity Pattern': 0.25,
  'Daily Activity Pattern': 0.15,
  'Avg. Call Duration': 0.1,
  'Primary Activity Focus': 0.05,
  'Dominant Time Slot': 0.1,
  'Top Towers Overlap': 0.15,
  'Call Directionality': 0.1,
  'SMS Directionality': 0.05,
} as const;

export function cosineSimilarity(a: readonly number[], b: readonly number[]): number {
  if (a.length !== b.length || a.length === 0) return 0;
  let dot = 0;
  let na = 0;
  let nb = 0;
  for (let i = 0; i < a.length; i++) {
    dot += a[i] * b[i];
    na += a[i] * a[i];
    nb += b[i] * b[i];
  }
  if (na === 0 || nb === 0) return 0;
  return dot / (Math.sqrt(na) * Math.sqrt(nb));
}

export function towerOverlapScore(a: ReadonlyArray<{ towerId: string }>, b: ReadonlyArray<{ towerId: string }>): number {
  if (a.length === 0 && b.length === 0) return 1;
  if (a.length === 0 || b.length === 0) return 0;
  const sa = new Set(a.map((t) => t.towerId));
  const sb = new Set(b.map((t) => t.towerId));
  let inter = 0;
  for (const t of sa) if (sb.has(t)) inter++;
  return inter / (sa.size + sb.size - inter);
}

const normalised = (list: ReadonlyArray<{ count: number }>) => {
  const total = list.reduce((s, x) => s + x.count, 0);
  return list.map((x) => (total > 0 ? x.count / total : 0));
};

function durationScore(a: number, b: number): number {
  if (a > 0 && b > 0) return 1 - Math.abs(a - b) / Math.max(a, b);
  return a === 0 && b === 0 ? 1 : 0;
}

const towersText = (f: BehavioralFingerprint) => (f.topTowers.length ? f.topTowers.map((t) => t.towerId).join(', ') : 'None');

export function calculateBehavioralSimilarity(a: BehavioralFingerprint, b: BehavioralFingerprint): BehavioralSimilarityResult {
  const w = behaviorSimilarityWeights;
  const components: SimilarityComponent[] = [
    { metricName: 'Hourly Activity Pattern', score: cosineSimilarity(normalised(a.hourlyActivity), normalised(b.hourlyActivity)), valueA: 'Chart', valueB: 'Chart',
      description: 'Similarity of activity distribution throughout the day.' },
    { metricName: 'Daily Activity Pattern', score: cosineSimilarity(normalised(a.dailyActivity), normalised(b.dailyActivity)), valueA: 'Chart', valueB: 'Chart',
      description: 'Similarity of activity distribution across days of the week.' },
    { metricName: 'Avg. Call Duration', score: durationScore(a.avgCallDurationSeconds, b.avgCallDurationSeconds),
      valueA: `${Math.round(a.avgCallDurationSeconds)}s`, valueB: `${Math.round(b.avgCallDurationSeconds)}s`, description: 'Similarity in average length of calls.' },
    { metricName: 'Primary Activity Focus', score: a.primaryActivityFocus === b.primaryActivityFocus ? 1 : 0, valueA: a.primaryActivityFocus,
      valueB: b.primaryActivityFocus, description: 'Match in primary type of communication (Call/SMS/Mixed).' },
    { metricName: 'Dominant Time Slot',
      score: a.dominantTimeSlot === b.dominantTimeSlot ? 1 : a.dominantTimeSlot === 'varied' || b.dominantTimeSlot === 'varied' ? 0.3 : 0,
      valueA: a.dominantTimeSlot, valueB: b.dominantTimeSlot, description: 'Match in the most active part of the day.' },
    { metricName: 'Top Towers Overlap', score: towerOverlapScore(a.topTowers, b.topTowers), valueA: towersText(a), valueB: towersText(b),
      description: 'Overlap in the most frequently used cell towers.' },
    { metricName: 'Call Directionality', score: a.callDirectionality === b.callDirectionality ? 1 : 0, valueA: a.callDirectionality,
      valueB: b.callDirectionality, description: 'Similarity in call direction (Outgoing/Incoming/Balanced).' },
    { metricName: 'SMS Directionality', score: a.smsDirectionality === b.smsDirectionality ? 1 : 0, valueA: a.smsDirectionality,
      valueB: b.smsDirectionality, description: 'Similarity in SMS direction (Outgoing/Incoming/Balanced).' },
  ];
  let total = components.reduce((s, c) => s + c.score * w[c.metricName as keyof typeof w], 0);
  if (Math.min(a.totalInteractions, b.totalInteractions) < 10) {
    total *= 0.7;
    components.push({
      metricName: 'Confidence Adjustment', score: 0.7, valueA: `Interactions: ${a.totalInteractions}`, valueB: `Interactions: ${b.totalInteractions}`,
      description: 'Reduced confidence due to low interaction count for one or both numbers (<10).',
    });
  }
  const overall = Math.min(100, Math.max(0, Math.round(total * 1000) / 10));
  return { numberA: a.number, numberB: b.number, fingerprintA: a, fingerprintB: b, similarityComponents: components, overallSimilarityScore: overall };
}

export function similarityBand(score: number): string {
  if (score >= 75) return 'Potential Behavioral Link Detected';
  if (score >= 50) return 'Moderate Behavioral Similarity';
  return 'Low Behavioral Similarity';
}
