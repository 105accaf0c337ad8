// The profiler's timeline: every event of the entity, filterable by source
// type and by whole local days. Long timelines are drawn a page at a time.
import { useMemo, useState } from 'react';
import { Banknote, CreditCard, Filter, Globe, MapPin, MessageSquare, Phone, PhoneCall, Wallet, type LucideIcon } from 'lucide-react';
import { formatDateTime } from '../base/dateUtils';
import { entityEventTypeLabels, type EntityEventType, type EntityTimelineEvent } from './entityProfile';
import { detailLabel, filterTimeline, toggleType, typesPresent } from './entityTimeline';

const ICONS: Record<EntityEventType, LucideIcon> = {
  CDR_CALL: Phone,
  CDR_SMS: MessageSquare,
  SMS_MESSAGE: MessageSquare,
  NAGAD_TXN: Wallet,
  BKASH_TXN: CreditCard,
  ROKET_TXN: Banknote,
  LAC_EVENT: MapPin,
  IPDR_SESSION: Globe,
  VOIP_CALL: PhoneCall,
};

const PAGE = 200;

export function UnifiedActivityTimeline({ events }: { events: readonly EntityTimelineEvent[] }) {
  const present = useMemo(() => typesPresent(events), [events]);
  const [types, setTypes] = useState<Set<EntityEventType>>(() => new Set(present));
  const [showFilters, setShowFilters] = useState(false);
  const [newestFirst, setNewestFirst] = useState(true);
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const [shown, setShown] = useState(PAGE);
  const listed = useMemo(() => filterTimeline(events, { types, from, to, newestFirst }), [events, types, from, to, newestFirst]);

  return (
    <section className="card profiler-card" aria-label="Unified Activity Timeline" data-testid="entity-timeline">
      <div className="case-details-head">
        <h2>Unified Activity Timeline</h2>
        <div className="suspects-actions">
          <button type="button" className={showFilters ? 'btn btn-small btn-primary' : 'btn btn-small'} aria-pressed={showFilters} onClick={() => setShowFilters(!showFilters)}>
            <Filter size={14} aria-hidden="true" /> Filters
          </button>
          <select aria-label="Order" value={newestFirst ? 'newest' : 'oldest'} onChange={(e) => setNewestFirst(e.target.value === 'newest')}>
            <option value="newest">Newest first</option>
            <option value="oldest">Oldest first</option>
          </select>
        </div>
      </div>
      {showFilters && (
        <div className="profiler-filters">
          <div className="profiler-chips">
            <span className="small">Source type:</span>
            {present.map((t) => (
              <button
                type="button"
                key={t}
                className={types.has(t) ? 'profiler-chip on' : 'profiler-chip'}
                aria-pressed={types.has(t)}
                onClick={() => setTypes(toggleType(types, t))}
              >
                {entityEventTypeLabels[t]}
              </button>
            ))}
            <button type="button" className="btn btn-small" onClick={() => setTypes(new Set(present))}>
              All
            </button>
          </div>
          <div className="profiler-chips">
            <label className="small">
              From <input type="date" value={from} onChange={(e) => setFrom(e.target.value)} />
            </label>
            <label className="small">
              To <input type="date" value={to} onChange={(e) => setTo(e.target.value)} />
            </label>
            <button
              type="button"
              className="btn btn-small"
              onClick={() => {
                setFrom('');
                setTo('');
              }}
            >
              Clear dates
            </button>
          </div>
        </div>
      )}
      {events.length === 0 ? (
        <p className="muted">No activities found to display in the timeline.</p>
      ) : listed.length === 0 ? (
        <p className="muted">No events match the current filters. Try adjusting filters.</p>
      ) : (
        <>
          <ol className="profiler-timeline">
            {listed.slice(0, shown).map((e) => {
              const Icon = ICONS[e.type];
              return (
                <li key={e.id} className="profiler-event" data-event-type={e.type}>
                  <Icon size={16} aria-hidden="true" className="profiler-event-icon" />
                  <div className="profiler-event-body">
                    <div className="profiler-event-head">
                      <span className="mono small">{formatDateTime(e.timestamp)}</span>
                      <span className="badge badge-task">{entityEventTypeLabels[e.type]}</span>
                      <strong>{e.title}</strong>
                    </div>
                    {Object.entries(e.details)
                      .filter(([, v]) => v !== '')
                      .map(([k, v]) => (
                        <div key={k} className="muted small">{`${detailLabel(k)}: ${v}`}</div>
                      ))}
                  </div>
                </li>
              );
            })}
          </ol>
          {listed.length > shown && (
            <div className="suspects-actions">
              <span className="muted small">{`Showing ${shown.toLocaleString('en-US')} of ${listed.length.toLocaleString('en-US')} events`}</span>
              <button type="button" className="btn btn-small" onClick={() => setShown(shown + PAGE)}>
                Show more
              </button>
            </div>
          )}
        </>
      )}
    </section>
  );
}
