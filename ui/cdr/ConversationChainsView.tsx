// "Conversation Chains": back-and-forth exchanges of two numbers (gaps of at
// most 60 minutes, at least 2 events), each replayable call by call.
import { useEffect, useMemo, useRef, useState } from 'react';
import { formatDateTime } from '../base/dateUtils';
import { downloadCSV } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { useCDRContext } from './CDRContext';
import { CHAIN_MAX_GAP_MINUTES, CHAIN_MIN_CALLS, type ConversationChain } from './cdrAnalytics';
import { useCdrAnalysis } from './useCdrAnalysis';
import { CdrAnalysisFrame } from './CdrAnalysisFrame';
import { Pager, RankMark, SearchAndExport, StatCards, ViewHeader } from './CdrViewKit';
import { ChainPlayer, minutesText, secondsText, type PlaybackState } from './chainPlayback';
import { exportFileLabel, fileSafe } from './exportFileLabel';
import { callRelaysThrough, caseNumber, type CallRelay } from '../records/caseModel';
import { useCaseEvents } from '../records/useCaseEvents';

interface Replay {
  chainId: string;
  state: PlaybackState;
}

function exportCalls(chain: ConversationChain, base: string) {
  downloadCSV(
    `chain_calls_${chain.participants.map(fileSafe).join('_vs_')}_${base}.csv`,
    chain.calls.map((c) => [
      c.caller,
      c.receiver,
      formatDateTime(c.timestamp),
      c.duration,
      c.usageType,
      c.networkType,
      c.address || 'N/A',
      c.timeGapToNextCall === undefined ? 'N/A' : c.timeGapToNextCall,
      c.originalRecord.fileName,
      c.originalRecord.rowIndex,
    ]),
    ['Caller', 'Receiver', 'Timestamp', 'Duration (s)', 'Usage Type', 'Network Type', 'Address', 'Time Gap to Next (min)', 'Original File', 'Original Row'],
  );
}

function PlaybackPanel({ chain, state, player }: { chain: ConversationChain; state: PlaybackState; player: ChainPlayer }) {
  const call = chain.calls[state.index];
  const last = chain.calls.length - 1;
  return (
    <div className="cdrv-sub cdrv-playback" data-playback={chain.id}>
      <strong data-playback-position="">{`Call ${state.index + 1} of ${chain.calls.length}`}</strong>
      <dl className="cdrv-kv">
        <dt>Caller</dt>
        <dd className="cdrv-mono">{call.caller}</dd>
        <dt>Receiver</dt>
        <dd className="cdrv-mono">{call.receiver}</dd>
        <dt>Time:</dt>
        <dd>{formatDateTime(call.timestamp)}</dd>
        <dt>Duration:</dt>
        <dd>{secondsText(call.duration)}</dd>
        <dt>Type:</dt>
        <dd>{`${call.usageType} (${call.networkType})`}</dd>
        {call.address && (
          <>
            <dt>Address:</dt>
            <dd>{call.address}</dd>
          </>
        )}
        {call.timeGapToNextCall !== undefined && (
          <>
            <dt>Gap to Next:</dt>
            <dd>{minutesText(call.timeGapToNextCall)}</dd>
          </>
        )}
        <dt>Source:</dt>
        <dd>{`${call.originalRecord.fileName} (Row: ${call.originalRecord.rowIndex})`}</dd>
      </dl>
      <div className="cdrv-actions" style={{ marginTop: '0.5rem' }}>
        <button type="button" className="btn btn-small" aria-label="Previous call" disabled={state.index === 0} onClick={() => player.previous()}>
          ⏮
        </button>
        <button type="button" className="btn btn-small" aria-label={state.playing ? 'Pause' : 'Play'} onClick={() => (state.playing ? player.pause() : player.play())}>
          {state.playing ? '⏸' : '▶'}
        </button>
        <button type="button" className="btn btn-small" aria-label="Next call" disabled={state.index === last} onClick={() => player.next()}>
          ⏭
        </button>
      </div>
    </div>
  );
}

/** Whether a chain's participant is the searched number: its text holds the search, or it is the same number in another spelling. */
export function participantMatches(participant: string, search: string): boolean {
  const term = search.trim().toLowerCase();
  if (!term) return true;
  if (participant.toLowerCase().includes(term)) return true;
  const form = caseNumber(term);
  return /^01\d{9}$/.test(form) && caseNumber(participant) === form;
}

const RELAYS_SHOWN = 50;
/**
 * Chains listed a page at a time: a busy subscriber's million records make
 * a hundred thousand chains, and a card for each held the window for minutes.
 */
const CHAINS_PAGE_SIZE = 50;

/** The relays of calls through the searched number (A calls B, B then calls C, ...), which no pair's chain shows. */
function RelaySection({ search }: { search: string }) {
  const { globallyFilteredRecords } = useCDRContext();
  const { events } = useCaseEvents('cdr', globallyFilteredRecords);
  const relays: CallRelay[] = useMemo(() => (events ? callRelaysThrough(events, search) : []), [events, search]);
  if (!events) return null;
  return (
    <div className="card" data-testid="call-relays">
      <h3>{`Call relays through ${search.trim()} (${relays.length})`}</h3>
      <p className="cdrv-muted">
        {`Calls passed on from number to number: each called number makes the next call within ${CHAIN_MAX_GAP_MINUTES} minutes. A call held in both parties' files counts once.`}
      </p>
      {relays.length === 0 ? <p className="cdrv-muted">{`No call relays through "${search.trim()}".`}</p> : (
        <ol className="cdrv-list">
          {relays.slice(0, RELAYS_SHOWN).map((r) => (
            <li key={`${r.start}-${r.numbers.join('>')}`} data-relay={r.numbers.join('>')}>
              <strong className="cdrv-mono">{r.numbers.join(' → ')}</strong>
              <div className="cdrv-muted">{r.calls.map((c) => `${formatDateTime(new Date(c.time))} (${c.fileName} row ${c.rowIndex})`).join(' · ')}</div>
            </li>
          ))}
        </ol>
      )}
      {relays.length > RELAYS_SHOWN && <p className="cdrv-muted">{`Showing the ${RELAYS_SHOWN} longest of ${relays.length} relays.`}</p>}
    </div>
  );
}

export function ConversationChainsView(_props: ViewProps) {
  const { uploadedFiles, filesToAnalyze, activeFileTabId } = useCDRContext();
  // The store's chains: at once for small lists, their grouping on the analyses' worker for large ones.
  const analysis = useCdrAnalysis('conversationChainAnalytics');
  const [search, setSearch] = useState('');
  const [expanded, setExpanded] = useState<Set<string>>(() => new Set());
  const [replay, setReplay] = useState<Replay | null>(null);
  const player = useRef<{ chainId: string; player: ChainPlayer } | null>(null);

  const chains = useMemo(() => analysis.value ?? [], [analysis.value]);
  const term = search.trim().toLowerCase();
  const listed = useMemo(
    () => (term ? chains.filter((c) => c.participants.some((p) => participantMatches(p, term))) : chains),
    [chains, term],
  );
  const [page, setPage] = useState(1);
  useEffect(() => setPage(1), [listed]);
  const pages = Math.max(1, Math.ceil(listed.length / CHAINS_PAGE_SIZE));
  const current = Math.min(page, pages);
  const first = (current - 1) * CHAINS_PAGE_SIZE;
  const shown = listed.slice(first, first + CHAINS_PAGE_SIZE);

  const stopReplay = () => {
    player.current?.player.dispose();
    player.current = null;
    setReplay(null);
  };
  // A chain that leaves the list stops its replay.
  useEffect(() => {
    if (replay && !listed.some((c) => c.id === replay.chainId)) stopReplay();
  }, [listed, replay]);
  useEffect(() => () => player.current?.player.dispose(), []);

  const base = exportFileLabel(uploadedFiles, activeFileTabId, filesToAnalyze);
  const totalCalls = listed.reduce((s, c) => s + c.depth, 0);
  const avg = listed.length > 0 ? (totalCalls / listed.length).toFixed(1) : '0.0';
  const toggle = (id: string) => {
    const next = new Set(expanded);
    if (next.has(id)) {
      next.delete(id);
      if (replay?.chainId === id) stopReplay();
    } else next.add(id);
    setExpanded(next);
  };
  const playOrPause = (chain: ConversationChain) => {
    if (replay?.chainId === chain.id && replay.state.playing) {
      player.current?.player.pause();
      return;
    }
    if (!player.current || player.current.chainId !== chain.id) {
      player.current?.player.dispose();
      const p = new ChainPlayer(chain.calls.length, (s) => setReplay({ chainId: chain.id, state: s }));
      player.current = { chainId: chain.id, player: p };
    }
    setExpanded((e) => new Set(e).add(chain.id));
    player.current.player.play();
  };
  const exportSummary = () =>
    downloadCSV(
      `conversation_chains_summary_${base}_${term ? `filtered_${fileSafe(search.trim())}` : ''}.csv`,
      listed.map((c) => [
        c.id.slice(0, 8),
        c.participants.join(' <-> '),
        c.depth,
        formatDateTime(c.startTime),
        formatDateTime(c.endTime),
        c.totalChainDuration,
        c.overallTimespan,
      ]),
      ['Chain ID', 'Participants', 'Depth', 'Start Time', 'End Time', 'Total Call Duration (s)', 'Overall Timespan (min)'],
    );

  return (
    <CdrAnalysisFrame
      view="conversationChains"
      loadingText="Analyzing conversation chains..."
      noFiles={{ text: 'Please upload CDR files.' }}
      selectorTitle="Select Files for Conversation Chain Analysis"
      analysis={analysis}
      empty={{ when: chains.length === 0, title: 'No Chains', message: `No conversation chains found (max ${CHAIN_MAX_GAP_MINUTES} min gap, min ${CHAIN_MIN_CALLS} calls).` }}
    >
      {() => (
        <>
          <ViewHeader
            title="Conversation Chain Analysis"
            subtitle={`Found ${chains.length} conversation chains${term ? ` • ${listed.length} matching "${search.trim()}"` : ''}`}
            actions={<SearchAndExport placeholder="Search by participant number..." search={search} onSearch={setSearch} onExport={exportSummary} />}
          />
          <p className="cdrv-muted">A pair is its two numbers however the files spell them; a call or SMS held in both parties&apos; files is one event of a chain.</p>
          {term && <RelaySection search={search} />}
          {listed.length === 0 ? (
            <div className="card">
              <p>{`Found ${chains.length} conversation chains. Max gap: ${CHAIN_MAX_GAP_MINUTES} mins. Min length: ${CHAIN_MIN_CALLS} calls.`}</p>
              <p className="cdrv-muted">{`No conversation chains found with participants matching "${search.trim()}".`}</p>
            </div>
          ) : (
            <>
              <StatCards items={[['Chains Found', listed.length], ['Total Calls', totalCalls], ['Avg Depth', avg], ['Avg Calls/Chain', avg]]} />
              <ul className="cdrv-list">
                {shown.map((chain, j) => {
                  const i = first + j;
                  const open = expanded.has(chain.id);
                  const active = replay?.chainId === chain.id ? replay : null;
                  return (
                    <li key={chain.id} className="card" data-chain={chain.participants.join('|')}>
                      <div className="cdrv-card-head">
                        <button type="button" className="cdrv-expander" aria-expanded={open} onClick={() => toggle(chain.id)}>
                          <span aria-hidden="true">{open ? '▼' : '▶'}</span>
                          <RankMark index={i} />
                          <strong className="cdrv-mono">{chain.participants.join(' ↔ ')}</strong>
                          <span className="cdrv-badge" title="Number of calls in chain">{`Depth: ${chain.depth}`}</span>
                          <span className="cdrv-muted" title="Total duration of calls in chain">{secondsText(chain.totalChainDuration)}</span>
                          <span className="cdrv-muted" title="Overall time from first call to last call in chain">{minutesText(chain.overallTimespan)}</span>
                        </button>
                      </div>
                      {open && (
                        <div className="cdrv-sub">
                          <div className="cdrv-card-head">
                            <span>
                              <strong>Start:</strong> {formatDateTime(chain.startTime)} · <strong>End:</strong> {formatDateTime(chain.endTime)}
                            </span>
                            <span className="cdrv-actions">
                              <button
                                type="button"
                                className="btn btn-small"
                                title={active?.state.playing ? 'Pause Playback' : 'Start Playback'}
                                onClick={() => playOrPause(chain)}
                              >
                                {active?.state.playing ? 'Pause' : 'Playback'}
                              </button>
                              <button type="button" className="btn btn-small" onClick={() => exportCalls(chain, base)}>
                                Export Calls
                              </button>
                            </span>
                          </div>
                          {active && player.current && <PlaybackPanel chain={chain} state={active.state} player={player.current.player} />}
                          <ol className="cdrv-list" style={{ marginTop: '0.5rem' }}>
                            {chain.calls.map((c) => (
                              <li key={c.id}>
                                <strong className="cdrv-mono">{c.caller}</strong> → <strong className="cdrv-mono">{c.receiver}</strong> · {formatDateTime(c.timestamp)} ·{' '}
                                {c.usageType}
                                <div className="cdrv-muted">
                                  {`Duration: ${secondsText(c.duration)}`} · {`Network: ${c.networkType}`}
                                  {c.address ? ` · Address: ${c.address}` : ''}
                                  {c.timeGapToNextCall !== undefined ? ` · Gap to next call: ${minutesText(c.timeGapToNextCall)}` : ''}
                                </div>
                              </li>
                            ))}
                          </ol>
                        </div>
                      )}
                    </li>
                  );
                })}
              </ul>
              {pages > 1 && (
                <Pager page={current} pages={pages} onPage={setPage} text={`Chains ${first + 1}-${first + shown.length} of ${listed.length} (page ${current} of ${pages})`} />
              )}
            </>
          )}
        </>
      )}
    </CdrAnalysisFrame>
  );
}
