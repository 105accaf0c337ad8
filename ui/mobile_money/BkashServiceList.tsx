// The frame of the bKash service views: the view with its heading, the list
// export and the table of the list, or the notice that there is nothing to list.
import type { ReactNode } from 'react';
import { downloadCsvOrAlert } from '../base/downloadCsvOrAlert';
import { SortTable } from '../base/SortTable';
import './mobileMoney.css';

export const two = (n: number) => n.toFixed(2);

export function BkashServiceNotice({ testId, text }: { testId: string; text: string }) {
  return <div className="mm-view" data-testid={testId}><p className="mm-empty-inline">{text}</p></div>;
}

export function BkashServiceList({ testId, title, sub, exportName, exportHeaders, headers, rows, children }: {
  testId: string;
  title: string;
  sub: ReactNode;
  exportName: string;
  exportHeaders: string[];
  /** The table's heads (they may differ from the export's). */
  headers: string[];
  /** One list entry a row, the first cell its key; the export writes the same cells. */
  rows: unknown[][];
  /** What stands between the toolbar and the table. */
  children?: ReactNode;
}) {
  return (
    <div className="mm-view" data-testid={testId}>
      <div className="mm-toolbar">
        <div>
          <h2>{title}</h2>
          <p className="mm-sub">{sub}</p>
        </div>
        <button type="button" className="btn btn-primary btn-small" onClick={() => downloadCsvOrAlert(exportName, rows, exportHeaders)}>
          Export List
        </button>
      </div>
      {children}
      <SortTable wrapClass="mm-table-wrap" className="mm-table" testId="mm-service-table" rows={rows} rowKey={(r) => String(r[0])}
        columns={headers.map((h, i) => ({ label: h, cell: (r: unknown[]) => String(r[i]) }))} />
    </div>
  );
}
