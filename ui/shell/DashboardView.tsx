import { ViewIcon } from './viewIcons';
import type { ViewProps } from '../base/viewTypes';

const CARDS: Array<[string, string, string]> = [
  ['CDR Records', 'data', 'phone'],
  ['IPDR Records', 'ipdrAnalysis', 'globe'],
  ['LAC Records', 'lacAnalysis', 'radio'],
  ['SMS Records', 'smsAnalysis', 'message'],
  ['VoIP Records', 'ipNumberAnalysis', 'network'],
  ['Mobile Finance', 'mobileFinanceAnalysis', 'wallet'],
];

// Simple place of the dashboard; its own change replaces this file.
export function DashboardView({ setActiveView }: Pick<ViewProps, 'setActiveView'>) {
  return (
    <div className="dashboard">
      <h1>Dashboard</h1>
      <p className="muted">Overview of your data and system status</p>
      <div className="dashboard-cards">
        {CARDS.map(([title, view, icon]) => (
          <button key={view} type="button" className="card dashboard-card" onClick={() => setActiveView(view)}>
            <ViewIcon name={icon} size={24} />
            <span>{title}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
