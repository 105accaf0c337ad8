// Pointer-placed pieces of the graph views: context menus, the label editor,
// colour and icon pickers and the tool tip. Everything is text: numbers and
// file names from the records never become markup.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { GRAPH_PALETTE } from './cdrGraphElements';
import { NODE_ICONS, nodeIconUrl } from './nodeIcons';

export interface MenuPlace {
  x: number;
  y: number;
}

export function FloatingBox({ at, className, children, label }: { at: MenuPlace; className?: string; children: ReactNode; label?: string }) {
  return (
    <div className={`graph-floating ${className ?? ''}`} style={{ left: at.x, top: at.y }} role="menu" aria-label={label}
      onContextMenu={(e) => e.preventDefault()}>
      {children}
    </div>
  );
}

export function MenuItem({ onClick, children }: { onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" role="menuitem" className="graph-menu-item" onClick={onClick}>
      {children}
    </button>
  );
}

export function ColorPicker({ title, colors = GRAPH_PALETTE, onPick, onReset }: {
  title: string;
  colors?: readonly string[];
  onPick: (color: string) => void;
  onReset?: () => void;
}) {
  return (
    <div className="graph-picker">
      <div className="graph-picker-title">{title}</div>
      <div className="graph-swatches">
        {colors.map((c) => (
          <button key={c} type="button" className="graph-swatch" title={c} aria-label={c} style={{ background: c }} onClick={() => onPick(c)} />
        ))}
      </div>
      {onReset && <button type="button" className="btn btn-small" onClick={onReset}>Reset to Default</button>}
    </div>
  );
}

export function IconPicker({ title, onPick, onRemove }: { title: string; onPick: (icon: string) => void; onRemove?: () => void }) {
  return (
    <div className="graph-picker">
      <div className="graph-picker-title">{title}</div>
      <div className="graph-icons">
        {NODE_ICONS.map(([key, label]) => (
          <button key={key} type="button" className="graph-icon-choice" title={label} onClick={() => onPick(key)}>
            <img src={nodeIconUrl(key)} alt="" width={18} height={18} />
            <span>{label}</span>
          </button>
        ))}
      </div>
      {onRemove && <button type="button" className="btn btn-small" onClick={onRemove}>Remove Icon</button>}
    </div>
  );
}

export function LabelEditor({ at, initial, onSave, onClose }: { at: MenuPlace; initial: string; onSave: (text: string) => void; onClose: () => void }) {
  const [text, setText] = useState(initial);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);
  return (
    <FloatingBox at={at} className="graph-label-editor" label="Rename Node">
      <input ref={input} type="text" placeholder="Enter custom name" value={text} onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') onSave(text);
          if (e.key === 'Escape') onClose();
        }} />
      <button type="button" className="btn btn-primary btn-small" onClick={() => onSave(text)}>Save Name</button>
    </FloatingBox>
  );
}

export type TooltipRow = readonly [string, string];

export function GraphTooltip({ at, rows }: { at: MenuPlace; rows: readonly TooltipRow[] }) {
  return (
    <div className="graph-tooltip" role="tooltip" style={{ left: at.x, top: at.y }}>
      {rows.map(([k, v], i) => (
        <div key={i} className="graph-tooltip-row">
          <strong>{k}</strong> <span>{v}</span>
        </div>
      ))}
    </div>
  );
}
