// The WhatsApp export view: what whatsAppAnalysis.ts computes from the chosen
// chat export's messages. Chat text is always rendered as text.
import { useState } from 'react';
import { csvBlob, downloadBlob, fileSafeName } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { chatExport, type ExportFormat } from './whatsAppAnalysis';
import { utcDay, fileLabel, saveText, useChosenFile, Frame, Empty } from './whatsAppViewKit';

export function WhatsAppExport(_props: Partial<ViewProps>) {
  const [file, picker] = useChosenFile();
  const [format, setFormat] = useState<ExportFormat>('csv');
  const download = () => {
    if (!file) return;
    const ext = format;
    const name = `whatsapp_${fileSafeName(fileLabel(file))}_${utcDay()}.${ext}`;
    const text = chatExport(file.messages, format);
    if (format === 'csv') downloadBlob(csvBlob(text), name);
    else saveText(text, name, format === 'json' ? 'application/json;charset=utf-8' : 'text/plain;charset=utf-8');
  };
  return (
    <Frame title="Export & Reports" picker={picker}>
      {!file ? (
        <Empty>No file selected.</Empty>
      ) : (
        <section className="cv-card">
          <label>
            Export format:{' '}
            <select value={format} onChange={(e) => setFormat(e.target.value as ExportFormat)}>
              <option value="csv">CSV (Excel)</option>
              <option value="json">JSON</option>
              <option value="txt">Text</option>
            </select>
          </label>
          <dl className="cv-facts">
            <dt>File:</dt>
            <dd>{fileLabel(file)}</dd>
            <dt>Messages:</dt>
            <dd>{file.messages.length}</dd>
            <dt>Format:</dt>
            <dd>{format.toUpperCase()}</dd>
          </dl>
          <button type="button" className="cv-btn cv-primary" onClick={download}>
            Download Export
          </button>
        </section>
      )}
    </Frame>
  );
}
