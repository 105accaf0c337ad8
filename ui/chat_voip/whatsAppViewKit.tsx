// Pieces the WhatsApp views share: the file choice (each view picks one
// loaded chat export, the first at start), the frame, tiles, bars and the
// empty line (the VoIP dashboard draws its tiles with the same Tiles). Chat
// text is always rendered as text.
import { useState, type ReactNode } from 'react';
import { downloadBlob } from '../base/exportUtils';
import { useWhatsAppFiles } from './WhatsAppContext';
import type { WhatsAppFile } from './whatsAppRecords';
import './chatVoip.css';

export const hh = (h: number) => `${String(h).padStart(2, '0')}:00`;
export const utcDay = () => new Date().toISOString().slice(0, 10);
export const fileLabel = (f: WhatsAppFile) => f.sourceName || f.name;

export function saveText(text: string, name: string, type: string) {
  downloadBlob(new Blob([text], { type }), name);
}

/** The view's own file choice; starts on the first loaded file. */
export function useChosenFile(): [WhatsAppFile | null, ReactNode] {
  const files = useWhatsAppFiles();
  const [chosen, setChosen] = useState<string | null>(null);
  const file = files.find((f) => f.id === chosen) ?? files[0] ?? null;
  const picker =
    files.length > 0 ? (
      <label className="cv-picker">
        Select WhatsApp file:{' '}
        <select value={file?.id ?? ''} onChange={(e) => setChosen(e.target.value)}>
          {files.map((f) => (
            <option key={f.id} value={f.id}>
              {fileLabel(f)}
            </option>
          ))}
        </select>
      </label>
    ) : null;
  return [file, picker];
}

export function Frame({ title, picker, children }: { title: string; picker?: ReactNode; children: ReactNode }) {
  return (
    <div className="cv-view">
      <header className="cv-head">
        <h2>{title}</h2>
        {picker}
      </header>
      {children}
    </div>
  );
}

export function Tiles({ items }: { items: [string, ReactNode][] }) {
  return (
    <div className="cv-tiles">
      {items.map(([label, value]) => (
        <div key={label} className="cv-tile">
          <span className="cv-tile-label">{label}</span>
          <strong className="cv-tile-value">{value}</strong>
        </div>
      ))}
    </div>
  );
}

export function Bar({ value, max, label }: { value: number; max: number; label?: ReactNode }) {
  const pct = max > 0 ? (value / max) * 100 : 0;
  return (
    <div className="cv-bar">
      <div className="cv-bar-fill" style={{ width: `${pct}%`, minWidth: value > 0 ? 2 : 0 }} />
      {label !== undefined && <span className="cv-bar-label">{label}</span>}
    </div>
  );
}

export function Empty({ children }: { children: ReactNode }) {
  return <p className="cv-empty">{children}</p>;
}

/** A view's frame with only its empty line, while the chosen file has no messages. */
export function EmptyFrame({ title, picker, children }: { title: string; picker?: ReactNode; children: ReactNode }) {
  return (
    <Frame title={title} picker={picker}>
      <Empty>{children}</Empty>
    </Frame>
  );
}
