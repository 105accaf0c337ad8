import { useEffect, useRef, useState } from 'react';
import { Settings, User, Wifi, WifiOff, Download } from 'lucide-react';
import { isDesktopApp } from '../base/bridge';
import type { UpdateOffer } from './updateOffer';
import { CONNECTION_LABELS, connectionState, type ConnectionState } from '../online/serviceReach';

export interface HeaderBarProps {
  onOpenSettings: () => void;
  onNavigateToView: (viewId: string) => void;
  updateAvailable: UpdateOffer | null;
  onInstallUpdate: () => void;
  onCheckForUpdates?: () => void;
  checkingUpdate: boolean;
  appVersion: string | null;
}

const MENU_VIEWS: Array<[string, string]> = [
  ['entityProfiler', 'Entity Profiler'],
  ['watchlist', 'Watchlist'],
  ['investigationFiles', 'Investigation Files'],
  ['faceMatching', 'Face Matching'],
  ['imageForensics', 'Image Forensics'],
];

// The connection badge's state: the network flag, told apart from a
// development service on loopback.
export function useConnection(): ConnectionState {
  return connectionState(useOnline());
}

export function ConnectionBadge({ state, ...rest }: { state: ConnectionState } & Record<`data-${string}`, boolean | string>) {
  const up = state !== 'offline';
  return (
    <span className={up ? `badge badge-online${state === 'development' ? ' badge-development' : ''}` : 'badge badge-offline'} {...rest}>
      {up ? <Wifi size={14} aria-hidden="true" /> : <WifiOff size={14} aria-hidden="true" />}
      {CONNECTION_LABELS[state]}
    </span>
  );
}

export function useOnline(): boolean {
  const [online, setOnline] = useState(() => (typeof navigator === 'undefined' ? true : navigator.onLine));
  useEffect(() => {
    const on = () => setOnline(true);
    const off = () => setOnline(false);
    window.addEventListener('online', on);
    window.addEventListener('offline', off);
    return () => {
      window.removeEventListener('online', on);
      window.removeEventListener('offline', off);
    };
  }, []);
  return online;
}

function KestriumMark() {
  return (
    <svg className="header-logo" width="30" height="30" viewBox="0 0 32 32" aria-hidden="true">
      <rect width="32" height="32" rx="8" fill="#2563eb" />
      <path d="M9 7v18M9 16l10-9M12.5 13l7.5 12" stroke="#fff" strokeWidth="3" strokeLinecap="round" strokeLinejoin="round" fill="none" />
    </svg>
  );
}

// The header bar: title, connection state, update offer, settings and the user menu.
export function HeaderBar(p: HeaderBarProps) {
  const connection = useConnection();
  const [menuOpen, setMenuOpen] = useState(false);
  const menuRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!menuOpen) return;
    const onDown = (e: MouseEvent) => {
      if (menuRef.current && !menuRef.current.contains(e.target as Node)) setMenuOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [menuOpen]);

  return (
    <header className={menuOpen ? 'header-bar header-menu-open print-hide' : 'header-bar print-hide'}>
      <div className="header-brand">
        <KestriumMark />
        <div>
          <div className="header-title">Kestrium</div>
          <div className="header-subtitle">Telecom Intelligence &amp; Digital Forensics Platform</div>
        </div>
      </div>
      <div className="header-actions">
        <ConnectionBadge state={connection} />
        {p.updateAvailable && (
          <button
            type="button"
            className="btn btn-success btn-small"
            title={`Update v${p.updateAvailable.version} available - Click to install`}
            onClick={p.onInstallUpdate}
          >
            <Download size={14} aria-hidden="true" /> Update v{p.updateAvailable.version}
          </button>
        )}
        <button type="button" className="icon-button" title="Settings" aria-label="Open Settings" onClick={p.onOpenSettings}>
          <Settings size={18} aria-hidden="true" />
        </button>
        <div className="header-menu" ref={menuRef}>
          <button type="button" className="icon-button" title="User Menu" aria-label="User Menu" aria-haspopup="menu" aria-expanded={menuOpen} onClick={() => setMenuOpen((o) => !o)}>
            <User size={18} aria-hidden="true" />
          </button>
          {menuOpen && (
            <div className="header-menu-list" role="menu">
              <div className="header-menu-heading">User Account</div>
              {MENU_VIEWS.map(([id, label]) => (
                <button key={id} type="button" role="menuitem" onClick={() => { p.onNavigateToView(id); setMenuOpen(false); }}>
                  {label}
                </button>
              ))}
              <hr />
              <button type="button" role="menuitem" onClick={() => { p.onOpenSettings(); setMenuOpen(false); }}>Settings</button>
              {isDesktopApp() && p.onCheckForUpdates && (
                <button type="button" role="menuitem" disabled={p.checkingUpdate} onClick={p.onCheckForUpdates}>
                  {p.checkingUpdate ? 'Checking...' : 'Check for Updates'}
                </button>
              )}
              <hr />
              <div className="header-menu-status">
                <div className="header-menu-heading">System Status</div>
                {p.appVersion && <div>Version {p.appVersion}</div>}
                <div>{connection === 'online' ? 'System Online' : connection === 'offline' ? 'System Offline' : 'Development service on this machine'}</div>
              </div>
            </div>
          )}
        </div>
      </div>
    </header>
  );
}
