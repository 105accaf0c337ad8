// The AI review of the call network: a prompt from a sample of the graph,
// one JSON answer per analysis, merged into what earlier analyses gave.
import type { CdrGraphData } from '../cdr';
import { DEFAULT_AI_MODEL, generateAIContent, type AIRequest, type AIResponse } from '../online';
import { executeAICallWithRetry } from '../online';
import { unwrapJsonFence } from '../online';

export type SnaAnalysis = 'leaders' | 'communities' | 'summary';

export interface SnaLeader {
  nodeId: string;
  reason?: string;
}

export interface SnaCommunity {
  communityId: string | number;
  description?: string;
  members: string[];
}

export interface SnaResult {
  leaders?: SnaLeader[];
  communities?: SnaCommunity[];
  summary?: string;
}

export const SNA_SAMPLE_SIZE = 100;

/** The first 100 nodes with their hub flag, drawn degree and party, as compact JSON. */
export function snaSample(graph: CdrGraphData, degreeOf: (id: string) => number): string {
  return JSON.stringify(
    graph.nodes.slice(0, SNA_SAMPLE_SIZE).map(({ data }) => ({
      id: data.id,
      isHub: data.isHub,
      degree: degreeOf(data.id),
      type: data.isAPartyNode ? 'A-Party' : 'B-Party',
    })),
  );
}

export function snaPrompt(graph: CdrGraphData, degreeOf: (id: string) => number, analysis: SnaAnalysis): string {
  return [
    'You are a Social Network Analysis (SNA) expert. Analyze the following summary of a call network graph.',
    `Total Nodes: ${graph.nodes.length}`,
    `Total Edges: ${graph.edges.length}`,
    `Node sample with degree: ${snaSample(graph, degreeOf)}`,
    '',
    `Based on this data, perform the following analysis: "${analysis}"`,
    '',
    'Return a JSON object with keys: leaders (array), communities (array), summary (string) as appropriate for the analysis type.',
  ].join('\n');
}

const str = (v: unknown) => (v === undefined || v === null ? '' : String(v));

/** Keeps the known keys in the shapes the panel draws; anything else in the answer is dropped. */
export function readSnaAnswer(value: unknown): SnaResult {
  if (!value || typeof value !== 'object' || Array.isArray(value)) throw new Error('The AI answer is not a JSON object');
  const v = value as Record<string, unknown>;
  const out: SnaResult = {};
  if (Array.isArray(v.leaders)) {
    out.leaders = v.leaders
      .filter((l): l is Record<string, unknown> => !!l && typeof l === 'object')
      .map((l) => ({ nodeId: str(l.nodeId ?? l.id), reason: l.reason === undefined ? undefined : str(l.reason) }))
      .filter((l) => l.nodeId !== '');
  }
  if (Array.isArray(v.communities)) {
    out.communities = v.communities
      .filter((c): c is Record<string, unknown> => !!c && typeof c === 'object')
      .map((c, i) => ({
        communityId: typeof c.communityId === 'number' || typeof c.communityId === 'string' ? c.communityId : i + 1,
        description: c.description === undefined ? undefined : str(c.description),
        members: Array.isArray(c.members) ? c.members.map(str).filter((m) => m !== '') : [],
      }));
  }
  if (v.summary !== undefined && v.summary !== null) out.summary = str(v.summary);
  return out;
}

/**
 * Asks for one analysis. Every failure, an answer that is not JSON among
 * them, comes out of the retry wrapper as the user's sentence, ready to show.
 */
export async function runSnaAnalysis(
  graph: CdrGraphData,
  degreeOf: (id: string) => number,
  analysis: SnaAnalysis,
  generate: (request: AIRequest) => Promise<AIResponse> = generateAIContent,
): Promise<SnaResult> {
  const contents = snaPrompt(graph, degreeOf, analysis);
  return executeAICallWithRetry(async () => {
    const { text } = await generate({ model: DEFAULT_AI_MODEL, contents, responseMimeType: 'application/json' });
    return readSnaAnswer(unwrapJsonFence(text));
  });
}

/** A later analysis adds to or replaces what earlier ones gave. */
export function mergeSnaResult(previous: SnaResult | null, next: SnaResult): SnaResult {
  return { ...previous, ...next };
}
