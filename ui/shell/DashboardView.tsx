import { useEffect, useMemo, useState } from 'react';
import { Activity, Database, FileText, MapPin, Monitor, Network as NetworkIcon, Radio, Tag, Upload, User, Waypoints } from 'lucide-react';
import { useCDRContext } from '../cdr';
import { useVoIPContext, useWhatsAppFiles } from '../chat_voip';
import { useIPDRContext } from '../ipdr';
import { useLACContext } from '../location';
import { useBkashContext, useNagadContext, useRoketContext } from '../mobile_money';
import { poolFigures, useMfsPoolOf } from '../fraud';
import { useSMSContext } from '../sms';
import { dashboardFigures } from './dashboardFigures';
import { BUILD_VERSION } from './appVersion';
import { getAppVersion, isDesktopApp } from '../base/bridge';
import { ConnectionBadge, useConnection } from './HeaderBar';
import { CONNECTION_LABELS } from '../online/serviceReach';
import { requestQuickAction } from './quickActionEvent';
import { ViewIcon } from './viewIcons';
import type { ViewProps } from '../base/viewTypes';

interface RecentFile {
  id: string;
  name: string;
  type: 'CDR' | 'IPDR' | 'LAC' | 'SMS' | 'VoIP';
  records: number;
  view: string;
}

const grouped = (n: number) => n.toLocaleString();

// The first view: what is loaded, the system's state and a few ways in.
export function DashboardView({ setActiveView }: Pick<ViewProps, 'setActiveView'>) {
  const cdr = useCDRContext();
  const ipdr = useIPDRContext();
  const lac = useLACContext();
  const sms = useSMSContext();
  const voip = useVoIPContext();
  const whatsappFiles = useWhatsAppFiles();
  const nagad = useNagadContext();
  const bkash = useBkashContext();
  const roket = useRoketContext();
  const connection = useConnection();

  // Transfers of every loaded statement row, counted as the money views count them.
  const moneyPool = useMfsPoolOf(bkash.allBkashRecords, nagad.allNagadRecords, roket.allRoketRecords);
  const money = useMemo(() => poolFigures(moneyPool.pool), [moneyPool.pool]);
  const moneyRows = nagad.allNagadRecords.length + bkash.allBkashRecords.length + roket.allRoketRecords.length;

  const figures = useMemo(() => {
    const { cards, totalRecords, activeSources, sources } = dashboardFigures({
      cdr: cdr.globallyFilteredRecords.length, ipdr: ipdr.allIPDRRecords.length, lac: lac.allLACRecords.length, sms: sms.allSMSRecords.length,
      voip: voip.allVoIPRecords.length, mobileFinanceRows: moneyRows,
      // While a large pool is still being built, its rows stand in for it.
      mobileFinanceTransfers: moneyPool.ready ? money.transfers : moneyRows,
      whatsappMessages: whatsappFiles.reduce((n, f) => n + f.messages.length, 0),
    });
    const totalFiles = cdr.uploadedFiles.length + ipdr.uploadedIPDRFiles.length + lac.uploadedLACFiles.length + sms.uploadedSMSFiles.length
      + voip.uploadedVoIPFiles.length + nagad.uploadedNagadFiles.length + bkash.uploadedBkashFiles.length + roket.uploadedRoketFiles.length
      + whatsappFiles.length;
    const recent: RecentFile[] = [];
    const take = (files: ReadonlyArray<{ id: string; name: string; records: readonly unknown[] }>, type: RecentFile['type'], view: string) => {
      for (const f of files) if (recent.length < 5) recent.push({ id: f.id, name: f.name, type, records: f.records.length, view });
    };
    take(cdr.uploadedFiles, 'CDR', 'data');
    take(ipdr.uploadedIPDRFiles, 'IPDR', 'ipdrAnalysis');
    take(lac.uploadedLACFiles, 'LAC', 'lacAnalysis');
    take(sms.uploadedSMSFiles, 'SMS', 'smsAnalysis');
    take(voip.uploadedVoIPFiles, 'VoIP', 'ipNumberAnalysis');
    return {
      cards,
      totalFiles,
      totalRecords,
      activeSources,
      sources,
      towers: lac.towerDatabase.length,
      recent,
      connection,
    };
  }, [cdr.globallyFilteredRecords, cdr.uploadedFiles, ipdr.allIPDRRecords, ipdr.uploadedIPDRFiles, lac.allLACRecords, lac.uploadedLACFiles,
    lac.towerDatabase, sms.allSMSRecords, sms.uploadedSMSFiles, voip.allVoIPRecords, voip.uploadedVoIPFiles, nagad.uploadedNagadFiles,
    bkash.uploadedBkashFiles, roket.uploadedRoketFiles, whatsappFiles, connection, money, moneyPool.ready, moneyRows]);

  const desktop = isDesktopApp();
  const [version, setVersion] = useState(BUILD_VERSION);
  useEffect(() => {
    if (!desktop) return;
    let alive = true;
    void getAppVersion().then((v) => alive && v && setVersion(v));
    return () => {
      alive = false;
    };
  }, [desktop]);

  return (
    <div className="dashboard">
      <div className="dashboard-head">
        <div>
          <h1>Dashboard</h1>
          <p className="muted">Overview of your data and system status</p>
        </div>
        <ConnectionBadge state={connection} data-dashboard-connection />
      </div>

      <div className="dashboard-cards">
        {figures.cards.map(({ title, view, icon, count, note }) => (
          <button key={view} type="button" className="card dashboard-card" data-card-view={view} onClick={() => setActiveView(view)}>
            <ViewIcon name={icon} size={24} />
            <span className="dashboard-count">{grouped(count)}</span>
            <span>{title}</span>
            {note && <span className="muted small" data-card-note>{note}</span>}
          </button>
        ))}
      </div>

      <div className="dashboard-panels">
        <section className="card dashboard-panel">
          <h2><Activity size={18} aria-hidden="true" /> Analytics Overview</h2>
          <dl className="dashboard-facts">
            <div><dt>Total Files</dt><dd data-fact="files">{grouped(figures.totalFiles)}</dd><dd className="muted small">Uploaded files</dd></div>
            <div><dt>Total Records</dt><dd data-fact="records">{grouped(figures.totalRecords)}</dd><dd className="muted small">All data sources (statement rows as loaded)</dd></div>
            <div><dt>Data Sources Active</dt><dd data-fact="sources">{figures.activeSources}</dd><dd className="muted small">{figures.activeSources} of {figures.sources} sources have data</dd></div>
          </dl>
        </section>

        <section className="card dashboard-panel">
          <h2><Monitor size={18} aria-hidden="true" /> System Status</h2>
          <dl className="dashboard-status">
            <div><dt><NetworkIcon size={14} aria-hidden="true" /> Network</dt><dd data-status="network">{CONNECTION_LABELS[figures.connection]}</dd></div>
            <div><dt><Radio size={14} aria-hidden="true" /> Tower Database</dt><dd data-status="towers">{figures.towers > 0 ? `${grouped(figures.towers)} towers` : 'Not loaded'}</dd></div>
            <div><dt><Tag size={14} aria-hidden="true" /> Version</dt><dd data-status="version">{version}</dd></div>
            <div><dt><Monitor size={14} aria-hidden="true" /> Platform</dt><dd data-status="platform">{desktop ? 'Desktop' : 'Web'}</dd></div>
          </dl>
        </section>

        <section className="card dashboard-panel">
          <div className="dashboard-panel-head">
            <h2><FileText size={18} aria-hidden="true" /> Recent Files</h2>
            {figures.recent.length > 0 && (
              <button type="button" className="btn btn-small" onClick={() => setActiveView('data')}>
                <span className="footer-long">View All</span><span className="footer-short">All</span>
              </button>
            )}
          </div>
          {figures.recent.length === 0 ? (
            <div className="dashboard-empty">
              <p className="muted">No files uploaded yet</p>
              <button type="button" className="btn btn-primary btn-small" onClick={() => setActiveView('data')}>Upload your first file</button>
            </div>
          ) : (
            <ul className="dashboard-recent">
              {figures.recent.map((f) => (
                <li key={`${f.type}-${f.id}`}>
                  <button type="button" onClick={() => setActiveView(f.view)}>
                    <span className="dashboard-recent-name">{f.name}</span>
                    <span className="badge">{f.type}</span>
                    <span className="muted small">{grouped(f.records)} records</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </section>

        <section className="card dashboard-panel">
          <h2><Database size={18} aria-hidden="true" /> Quick Actions</h2>
          <div className="dashboard-actions">
            <button type="button" onClick={() => requestQuickAction('upload')}>
              <Upload size={18} aria-hidden="true" /><strong>Upload CDR</strong><span className="muted small">Import CDR data files</span>
            </button>
            <button type="button" onClick={() => setActiveView('graph')}>
              <Waypoints size={18} aria-hidden="true" /><strong>Graph Analysis</strong><span className="muted small">Visualize relationships</span>
            </button>
            <button type="button" onClick={() => setActiveView('entityProfiler')}>
              <User size={18} aria-hidden="true" /><strong>Entity Profiler</strong><span className="muted small">Unified timeline: Call, SMS, bKash, Location</span>
            </button>
            <button type="button" onClick={() => setActiveView('locationTimeline')}>
              <MapPin size={18} aria-hidden="true" /><strong>Location Timeline</strong><span className="muted small">Track locations</span>
            </button>
          </div>
        </section>
      </div>
    </div>
  );
}
