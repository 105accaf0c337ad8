// "Advanced Timeline": call, SMS and IPDR events of the chosen parties in one
// time-ordered line, grouped by day, by hour or event by event. Only the
// groups in sight are drawn, so a hundred thousand events scroll freely.
import { useEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { formatDateTime } from '../base/dateUtils';
import { buildCSV, csvBlob, downloadBlob } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { runSliced, useCDRContext, useCdrAnalysis, type LocationTimelineEntry, type Steps } from '../cdr';
import { useIPDRContext } from '../ipdr';
import { useLACContext } from '../location';
import { useSMSContext } from '../sms';
import {
  groupAt, groupOffsets, SHOWN_PER_GROUP, TIMELINE_CHUNK, TIMELINE_CSV_HEADERS, TIMELINE_TYPES, timelineCsvRow,
  mergedOf, spanText, timelineEventSteps, timelinePartySteps, timelineViewSteps, typeColor, typeIcon, type AdvancedTimelineEvent, type MergedTimeline,
  type TimelineEventType, type TimelineSources, type TimelineView, type ZoomLevel,
} from './advancedTimeline';
import { ProgressLine, StatTiles, ToolsNotice } from './toolsKit';
import { mergedTimelineOnWorker } from './columnScanClient';
import { useStepsResult } from './useStepsResult';
import { useWorkerResult } from './useWorkerResult';
import './tools.css';
import { LARGE_RECORD_LIST } from '../base/workSize';

const OVERSCAN_PX = 400;
const NO_VIEW: TimelineView = { kept: new Int32Array(0), starts: new Int32Array(0), times: new Float64Array(0) };
const NO_MERGED = mergedOf([]);
const NO_PARTIES: string[] = [];
const PARTIES_SHOWN = 300;

interface GroupProps {
  merged: MergedTimeline;
  /** The filtered events' positions in `merged`; the group is `kept[from..to)`. */
  kept: Int32Array;
  from: number;
  to: number;
  time: number;
  top: number;
  height: number;
}

function Group({ merged, kept, from, to, time, top, height }: GroupProps) {
  const first = merged.event(kept[from]);
  const size = to - from;
  const shown: AdvancedTimelineEvent[] = [];
  for (let i = from; i < Math.min(to, from + SHOWN_PER_GROUP); i++) shown.push(merged.event(kept[i]));
  return (
    <div className="tools-tl-group" style={{ top, height }} data-testid="timeline-group">
      <div className="tools-tl-dot" style={{ background: typeColor(first.type) }} aria-hidden>{typeIcon(first.type)}</div>
      <div className="tools-tl-body">
        <div><strong>{formatDateTime(new Date(size > 1 ? time : first.timestamp))}</strong>{size > 1 && <span className="muted"> · {size} events</span>}</div>
        {size === 1 ? (
          <>
            <div>{first.title}</div>
            <div className="muted">{first.description}</div>
            <div className="small muted">{first.location ? `Tower: ${first.location}` : ''}</div>
          </>
        ) : (
          <>
            {shown.map((e) => (
              <div key={e.id}><div>{e.title}</div><div className="muted">{e.description}</div></div>
            ))}
            {size > SHOWN_PER_GROUP && <div className="small muted">...and {size - SHOWN_PER_GROUP} more events</div>}
          </>
        )}
      </div>
    </div>
  );
}

const NO_LOCATIONS: LocationTimelineEntry[] = [];

/** The merge in slices here (a small store, or where no worker starts). */
function* mergedHere(sources: TimelineSources): Steps<MergedTimeline> {
  return mergedOf(yield* timelineEventSteps(sources));
}

export function AdvancedTimelineView(_props: ViewProps) {
  const { isLoading } = useCDRContext();
  // Large lists are analysed in slices: the view shows the progress meanwhile.
  const timelineRun = useCdrAnalysis('locationTimelineData');
  const locationTimelineData = timelineRun.value ?? NO_LOCATIONS;
  const { allSMSRecords } = useSMSContext();
  const { filteredIPDRRecords } = useIPDRContext();
  const { globallyFilteredLACRecords } = useLACContext();
  const [parties, setParties] = useState<Set<string>>(new Set());
  const [partySearch, setPartySearch] = useState('');
  const [startDay, setStartDay] = useState('');
  const [endDay, setEndDay] = useState('');
  const [types, setTypes] = useState<Set<TimelineEventType>>(new Set(['cdr', 'sms', 'ipdr', 'lac']));
  const [zoom, setZoom] = useState<ZoomLevel>(1);
  const [full, setFull] = useState(false);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewport, setViewport] = useState(600);
  const box = useRef<HTMLDivElement>(null);

  const sources = useMemo(
    () => ({ cdr: locationTimelineData, sms: allSMSRecords, ipdr: filteredIPDRRecords, lac: globallyFilteredLACRecords }),
    [locationTimelineData, allSMSRecords, filteredIPDRRecords, globallyFilteredLACRecords],
  );
  const offThread = typeof Worker !== 'undefined' && sources.cdr.length + sources.sms.length + sources.ipdr.length + sources.lac.length > LARGE_RECORD_LIST;
  const { value: merged, progress } = useWorkerResult(offThread, () => mergedHere(sources), (o) => mergedTimelineOnWorker(sources, o), 'Timeline merge', [sources]);
  const { value: partiesFound } = useStepsResult(() => timelinePartySteps(sources), [sources]);
  const allParties = partiesFound ?? NO_PARTIES;
  const { value: shownView } = useStepsResult(
    () => timelineViewSteps(merged ?? NO_MERGED, { types, parties, startDay, endDay }, zoom), [merged, types, parties, startDay, endDay, zoom], true,
  );
  const groups = shownView ?? NO_VIEW;
  const { kept } = groups;
  const shownMerged = merged ?? NO_MERGED;
  const offsets = useMemo(() => groupOffsets(groups.starts, kept.length), [groups, kept.length]);

  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setViewport(el.clientHeight || 600);
    measure();
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    observer?.observe(el);
    return () => observer?.disconnect();
  }, [full, merged]);
  // A new grouping starts at the top.
  useEffect(() => {
    if (box.current) box.current.scrollTop = 0;
    setScrollTop(0);
  }, [groups]);

  if (isLoading) return <LoadingSpinner message="Loading timeline data..." />;
  if (!timelineRun.value) return <LoadingSpinner message={`Building the location timeline... ${Math.round(timelineRun.progress * 100)}%`} />;

  const g = groups.starts.length;
  const visible: number[] = [];
  if (g > 0) {
    const first = groupAt(offsets, Math.max(0, scrollTop - OVERSCAN_PX));
    const bottom = scrollTop + viewport + OVERSCAN_PX;
    for (let i = first; i < g && offsets[i] < bottom; i++) visible.push(i);
  }

  const exportCsv = async () => {
    const parts: BlobPart[] = [buildCSV([], TIMELINE_CSV_HEADERS)];
    await runSliced((function* chunks() {
      for (let s = 0; s < kept.length; s += TIMELINE_CHUNK) {
        parts.push(buildCSV(Array.from(kept.subarray(s, s + TIMELINE_CHUNK), (k) => timelineCsvRow(shownMerged.event(k)))));
        yield s / kept.length;
      }
    })());
    downloadBlob(csvBlob(parts), 'advanced_timeline.csv');
  };

  const toggleType = (t: TimelineEventType) => setTypes((s) => {
    const next = new Set(s);
    if (next.has(t)) next.delete(t);
    else next.add(t);
    return next;
  });
  const toggleParty = (p: string) => setParties((s) => {
    const next = new Set(s);
    if (next.has(p)) next.delete(p);
    else next.add(p);
    return next;
  });
  const q = partySearch.trim().toLowerCase();
  const listed = (q ? allParties.filter((p) => p.toLowerCase().includes(q)) : allParties).slice(0, PARTIES_SHOWN);

  const content = (
    <div className={`tools-view${full ? ' tools-fullscreen' : ''}`} data-testid="advanced-timeline-view">
      <div className="tools-section-head">
        <div>
          <h2>Advanced Timeline Analysis</h2>
          <p className="muted">Unified timeline view across CDR, SMS, IPDR, and LAC data</p>
        </div>
        <div className="tools-actions">
          <button type="button" className="btn" disabled={zoom === 1} onClick={() => setZoom((z) => Math.max(1, z - 1) as ZoomLevel)}>Zoom Out</button>
          <button type="button" className="btn" disabled={zoom === 3} onClick={() => setZoom((z) => Math.min(3, z + 1) as ZoomLevel)}>Zoom In</button>
          <button type="button" className="btn" onClick={() => setFull((f) => !f)}>{full ? 'Exit Fullscreen' : 'Fullscreen'}</button>
          <button type="button" className="btn btn-primary" disabled={kept.length === 0} onClick={() => void exportCsv()}>Export</button>
        </div>
      </div>
      <section className="card tools-section tools-two">
        <div>
          <div className="tools-section-head">
            <strong>Select A-Parties</strong>
            <div className="tools-actions">
              <button type="button" className="btn btn-small" onClick={() => setParties(new Set(allParties))}>Select All</button>
              <button type="button" className="btn btn-small" onClick={() => setParties(new Set())}>Clear All</button>
            </div>
          </div>
          {allParties.length === 0 ? <p className="muted">No parties found</p> : (
            <>
              {allParties.length > 10 && <input placeholder="Search parties..." aria-label="Search parties" value={partySearch} onChange={(e) => setPartySearch(e.target.value)} />}
              <div style={{ maxHeight: '8rem', overflowY: 'auto' }} data-testid="timeline-parties">
                {listed.map((p) => (
                  <label key={p} style={{ display: 'block' }} className="small">
                    <input type="checkbox" checked={parties.has(p)} onChange={() => toggleParty(p)} /> {p}
                  </label>
                ))}
              </div>
            </>
          )}
        </div>
        <div className="tools-actions" style={{ alignItems: 'flex-start', flexDirection: 'column' }}>
          <div className="tools-actions">
            <label>Start Date <input type="date" value={startDay} onChange={(e) => setStartDay(e.target.value)} /></label>
            <label>End Date <input type="date" value={endDay} onChange={(e) => setEndDay(e.target.value)} /></label>
          </div>
          <div className="tools-actions" role="group" aria-label="Event Types">
            <strong>Event Types</strong>
            {TIMELINE_TYPES.map(({ type, color }) => (
              <label key={type} className="small" style={{ color }}>
                <input type="checkbox" checked={types.has(type)} onChange={() => toggleType(type)} /> {type.toUpperCase()}
              </label>
            ))}
          </div>
        </div>
      </section>
      {!merged || !shownView ? <ProgressLine label="Merging events..." fraction={progress} /> : (
        <>
          <StatTiles testId="timeline-stats" items={[['Total Events', kept.length], ['Time Span', kept.length ? spanText(shownMerged.times[kept[0]], shownMerged.times[kept[kept.length - 1]]) : 'N/A'], ['Clusters', g],
            ['Selected Parties', parties.size || allParties.length]]} />
          {g === 0 ? (
            <ToolsNotice title="No Timeline Events" text="Adjust filters to see events on the timeline" />
          ) : (
            <div ref={box} className="tools-timeline" data-testid="timeline-list" onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}>
              <div style={{ height: offsets[g], position: 'relative' }}>
                {visible.map((i) => (
                  <Group key={`${zoom}-${groups.starts[i]}`} merged={shownMerged} kept={kept} from={groups.starts[i]} to={i + 1 < g ? groups.starts[i + 1] : kept.length}
                    time={groups.times[i]} top={offsets[i]} height={offsets[i + 1] - offsets[i]} />
                ))}
              </div>
            </div>
          )}
        </>
      )}
    </div>
  );
  // The full window covers the frame itself, so it lives at the top of the page.
  return full ? createPortal(content, document.body) : content;
}
