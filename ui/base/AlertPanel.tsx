import type { ReactNode } from 'react';
import { Funnel, Info, Search, TriangleExclamationPoint, Upload } from 'lucide-react';
import { classNames } from './classNames';

export type AlertPanelType = 'info' | 'warning' | 'error' | 'upload' | 'filter' | 'search';

export interface AlertPanelProps {
  type?: AlertPanelType;
  title: string;
  message: ReactNode;
  icon?: ReactNode;
  action?: { label: string; onClick: () => void };
  suggestions?: string[];
  className?: string;
}

const DEFAULT_ICONS: Record<AlertPanelType, ReactNode> = {
  info: <Info size={40} aria-hidden="true" />,
  warning: <TriangleExclamationPoint size={40} aria-hidden="true" />,
  error: <TriangleExclamationPoint size={40} aria-hidden="true" />,
  upload: <Upload size={40} aria-hidden="true" />,
  filter: <Funnel size={40} aria-hidden="true" />,
  search: <Search size={40} aria-hidden="true" />,
};

export function AlertPanel({ type = 'info', title, message, icon, action, suggestions, className }: AlertPanelProps) {
  return (
    <div className={classNames('alert-panel', 'alert-panel-' + type, className)}>
      <div className="alert-panel-icon">{icon ?? DEFAULT_ICONS[type]}</div>
      <h3 className="alert-panel-title">{title}</h3>
      <div className="alert-panel-message">{message}</div>
      {suggestions && suggestions.length > 0 && (
        <div className="alert-panel-suggestions">
          <h4>Suggestions:</h4>
          <ul>
            {suggestions.map((s, i) => (
              <li key={i}>{s}</li>
            ))}
          </ul>
        </div>
      )}
      {action && (
        <button type="button" className="btn btn-primary" onClick={action.onClick}>
          {action.label}
        </button>
      )}
    </div>
  );
}
