import { Suspense, type ReactNode } from 'react';
import { ChevronDown, ChevronRight, FolderOpen, Menu, PanelLeftClose, PanelLeftOpen, X } from 'lucide-react';
import { classNames } from '../base/classNames';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { ErrorBoundary } from './ErrorBoundary';
import { resolveUploadPanel } from './viewComponents';
import type { OpenUploads, OpenUploadsKey } from './sessionState';
import type { UploadPanelId } from '../base/viewTypes';

interface SectionDef {
  key: OpenUploadsKey;
  title: string;
  panels: Array<{ id: UploadPanelId; label?: string }>;
}

export const SIDEBAR_SECTIONS: readonly SectionDef[] = [
  { key: 'cdr', title: 'CDR', panels: [{ id: 'cdr' }] },
  { key: 'ipdr', title: 'IPDR', panels: [{ id: 'ipdr' }] },
  { key: 'lac', title: 'LAC/Cell', panels: [{ id: 'lac' }] },
  { key: 'sms', title: 'SMS', panels: [{ id: 'sms' }] },
  { key: 'voip', title: 'IP Number (VoIP)', panels: [{ id: 'voip' }] },
  { key: 'mfs', title: 'Mobile Finance', panels: [{ id: 'nagad', label: 'Nagad' }, { id: 'bkash', label: 'bKash' }, { id: 'roket', label: 'Roket' }] },
  { key: 'whatsapp', title: 'WhatsApp', panels: [{ id: 'whatsapp' }] },
];

export function SidebarSection({ title, open, onToggle, children, sectionKey }: {
  title: string; open: boolean; onToggle: () => void; children: ReactNode; sectionKey: string;
}) {
  const bodyId = 'sidebar-section-' + sectionKey;
  return (
    <section className="sidebar-section" data-section={sectionKey}>
      <button type="button" className="sidebar-section-head" aria-expanded={open} aria-controls={bodyId} onClick={onToggle}>
        {open ? <ChevronDown size={16} aria-hidden="true" /> : <ChevronRight size={16} aria-hidden="true" />}
        <span>{title}</span>
      </button>
      {open && (
        <div className="sidebar-section-body" id={bodyId}>
          {children}
        </div>
      )}
    </section>
  );
}

function UploadPanelSlot({ id, label, onUploadSuccess }: {
  id: UploadPanelId; label?: string; onUploadSuccess: (mainTab: string, contentView: string) => void;
}) {
  const Panel = resolveUploadPanel(id);
  return (
    <div className="upload-panel-slot" data-upload-panel={id}>
      {label && <h4 className="upload-panel-label">{label}</h4>}
      {Panel ? (
        <ErrorBoundary>
          <Suspense fallback={<LoadingSpinner size="sm" />}>
            <Panel onUploadSuccess={onUploadSuccess} />
          </Suspense>
        </ErrorBoundary>
      ) : (
        <p className="muted small">Uploading is not available in this build yet.</p>
      )}
    </div>
  );
}

export interface SidebarProps {
  openUploads: OpenUploads;
  onToggleSection: (key: OpenUploadsKey) => void;
  collapsed: boolean;
  onToggleCollapsed: () => void;
  shown: boolean;
  onShow: (shown: boolean) => void;
  wide: boolean;
  onUploadSuccess: (mainTab: string, contentView: string) => void;
}

export function Sidebar(p: SidebarProps) {
  const collapsed = p.wide && p.collapsed;
  const hidden = !p.wide && !p.shown;
  return (
    <>
      {hidden && (
        <button type="button" className="sidebar-open-button print-hide" aria-label="Open sidebar" title="Open sidebar" onClick={() => p.onShow(true)}>
          <Menu size={20} aria-hidden="true" />
        </button>
      )}
      {!p.wide && p.shown && <div className="sidebar-backdrop" onClick={() => p.onShow(false)} aria-hidden="true" />}
      <aside
        className={classNames('sidebar', 'print-hide', collapsed && 'sidebar-collapsed', hidden && 'sidebar-hidden')}
        aria-label="File Management"
        aria-hidden={hidden || undefined}
      >
        <div className="sidebar-head">
          {!collapsed && (
            <h2 className="sidebar-title">
              <FolderOpen size={18} aria-hidden="true" /> File Management
            </h2>
          )}
          {p.wide ? (
            <button
              type="button"
              className="icon-button"
              title={collapsed ? 'Expand File Management' : 'Collapse for more space'}
              aria-label={collapsed ? 'Expand File Management' : 'Collapse for more space'}
              onClick={p.onToggleCollapsed}
            >
              {collapsed ? <PanelLeftOpen size={18} aria-hidden="true" /> : <PanelLeftClose size={18} aria-hidden="true" />}
            </button>
          ) : (
            <button type="button" className="icon-button" title="Close sidebar" aria-label="Close sidebar" onClick={() => p.onShow(false)}>
              <X size={18} aria-hidden="true" />
            </button>
          )}
        </div>
        {!collapsed && (
          <div className="sidebar-sections">
            {SIDEBAR_SECTIONS.map((s) => (
              <SidebarSection key={s.key} sectionKey={s.key} title={s.title} open={p.openUploads[s.key]} onToggle={() => p.onToggleSection(s.key)}>
                {s.panels.map((panel) => (
                  <UploadPanelSlot key={panel.id} id={panel.id} label={panel.label} onUploadSuccess={p.onUploadSuccess} />
                ))}
              </SidebarSection>
            ))}
          </div>
        )}
      </aside>
    </>
  );
}
