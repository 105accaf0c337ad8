// Frequent contacts of the Nagad and bKash statement accounts, with the
// printable contact detail dialog.
import { useEffect, useMemo, useState } from 'react';
import { X } from 'lucide-react';
import { formatEpochDateTime } from '../base/dateUtils';
import { downloadCSV, exportRows } from '../base/exportUtils';
import { Pager, SortHeader } from '../base/viewKit';
import { useBkashContext, useNagadContext } from './StatementContexts';
import { formatCompactKMB, formatShortMoney } from './amountForms';
import {
  bkashFrequentContacts, nagadFrequentContacts, sortContacts, type BkashFrequentContact, type NagadFrequentContact, type SortDirection,
} from './frequentContacts';
import './mobileMoney.css';

const PAGE = 10;
const when = (ms: number | null) => (ms === null ? 'N/A' : formatEpochDateTime(ms));
const todayUtc = () => new Date().toISOString().slice(0, 10);

interface Column<C> {
  key: keyof C & string;
  label: string;
  kind: 'text' | 'count' | 'amount' | 'date';
}

function useContactTable<C extends { contactAccountNumber: string }>({ contacts, columns, onRow }: {
  contacts: C[];
  columns: Column<C>[];
  onRow?: (c: C) => void;
}) {
  const [sort, setSort] = useState<{ key: keyof C & string; dir: SortDirection }>({ key: 'totalInteractions' as keyof C & string, dir: 'desc' });
  const [page, setPage] = useState(1);
  const sorted = useMemo(() => sortContacts(contacts, sort.key, sort.dir), [contacts, sort]);
  const pages = Math.max(1, Math.ceil(sorted.length / PAGE));
  const at = Math.min(page, pages);
  const rows = sorted.slice((at - 1) * PAGE, at * PAGE);
  const click = (key: keyof C & string) => {
    setSort((s) => (s.key === key ? { key, dir: s.dir === 'desc' ? 'asc' : 'desc' } : { key, dir: 'desc' }));
    setPage(1);
  };
  return { sorted, table: (
    <>
      <div className="mm-table-wrap">
        <table className="mm-table" data-testid="mm-contacts-table">
          <thead>
            <tr>
              {columns.map((c) => (
                <SortHeader key={c.key} label={c.label} k={c.key} sort={sort} onSort={click} unsortedAria="none" />
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.contactAccountNumber} className={onRow ? 'mm-clickable' : undefined} onClick={onRow ? () => onRow(r) : undefined}>
                {columns.map((c) => {
                  const v = r[c.key] as unknown;
                  if (c.kind === 'amount') return <td key={c.key} className="mm-num-cell" title={(v as number).toFixed(2)}>{formatCompactKMB(v)}</td>;
                  if (c.kind === 'date') return <td key={c.key}>{when(v as number | null)}</td>;
                  return <td key={c.key} className={c.kind === 'count' ? 'mm-num-cell' : undefined}>{String(v)}</td>;
                })}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {pages > 1 && (
        <Pager className="mm-pager" page={at} pages={pages} onPage={setPage} label={<span>Page {at} of {pages} (Total: {sorted.length} contacts)</span>} />
      )}
    </>
  ) };
}

function exportContacts<C>(name: string, sorted: C[], headers: string[], cells: (c: C) => unknown[]) {
  if (sorted.length === 0) {
    window.alert('No data to export.');
    return;
  }
  downloadCSV(name, exportRows(sorted, (r) => cells(r)), headers);
}

const message = (text: string) => <div className="mm-view mm-empty"><p>{text}</p></div>;

const NAGAD_COLUMNS: Column<NagadFrequentContact>[] = [
  { key: 'contactAccountNumber', label: 'Contact Account', kind: 'text' },
  { key: 'sentToStatementCount', label: 'Sent to Statement (Count)', kind: 'count' },
  { key: 'sentToStatementAmount', label: 'Sent to Statement (Amount)', kind: 'amount' },
  { key: 'receivedFromStatementCount', label: 'Received from Statement (Count)', kind: 'count' },
  { key: 'receivedFromStatementAmount', label: 'Received from Statement (Amount)', kind: 'amount' },
  { key: 'totalInteractions', label: 'Total Interactions', kind: 'count' },
  { key: 'firstInteractionDate', label: 'First Interaction', kind: 'date' },
  { key: 'lastInteractionDate', label: 'Last Interaction', kind: 'date' },
];

const csvCells = <C,>(columns: Column<C>[]) => (c: C) => columns.map((col) => {
  const v = c[col.key] as unknown;
  if (col.kind === 'amount') return (v as number).toFixed(2);
  if (col.kind === 'date') return when(v as number | null);
  return v;
});

export function NagadFrequentContacts() {
  const { uploadedNagadFiles, globallyFilteredNagadRecords: records, isLoading } = useNagadContext();
  const contacts = useMemo(() => nagadFrequentContacts(records), [records]);
  const { sorted, table } = useContactTable({ contacts, columns: NAGAD_COLUMNS });
  if (isLoading && uploadedNagadFiles.length === 0) return message('Loading Nagad data...');
  if (uploadedNagadFiles.length === 0) return message('Please upload Nagad statement files to identify frequent contacts.');
  if (records.length === 0) return message('No Nagad records match the current filters. Adjust filters to see frequent contacts.');
  return (
    <div className="mm-view" data-testid="nagad-frequent-contacts">
      <div className="mm-toolbar">
        <div>
          <h2>Nagad Frequent Contacts</h2>
          <p className="mm-sub">Accounts with 2 or more interactions with the statement account.</p>
        </div>
        <button type="button" className="btn btn-primary btn-small"
          onClick={() => exportContacts(`nagad_frequent_contacts_${todayUtc()}.csv`, sorted, NAGAD_COLUMNS.map((c) => c.label), csvCells(NAGAD_COLUMNS))}>
          Export Contacts List
        </button>
      </div>
      {contacts.length === 0 ? <p className="mm-empty-inline">No frequent contacts found (min. 2 interactions) in the current dataset.</p> : table}
    </div>
  );
}

const BKASH_COLUMNS: Column<BkashFrequentContact>[] = [
  { key: 'contactAccountNumber', label: 'Contact Account', kind: 'text' },
  { key: 'sentFromStatementCount', label: 'Sent (Count)', kind: 'count' },
  { key: 'sentFromStatementAmount', label: 'Sent (Amount)', kind: 'amount' },
  { key: 'receivedByStatementCount', label: 'Received (Count)', kind: 'count' },
  { key: 'receivedByStatementAmount', label: 'Received (Amount)', kind: 'amount' },
  { key: 'totalInteractions', label: 'Total Interactions', kind: 'count' },
  { key: 'firstInteractionDate', label: 'First Interaction', kind: 'date' },
  { key: 'lastInteractionDate', label: 'Last Interaction', kind: 'date' },
];
const BKASH_EXPORT_HEADERS = [
  'Contact Account', 'Sent from Statement (Count)', 'Sent from Statement (Amount)', 'Received by Statement (Count)',
  'Received by Statement (Amount)', 'Total Interactions', 'First Interaction', 'Last Interaction',
];

export function BkashFrequentContacts() {
  const { uploadedBkashFiles, globallyFilteredBkashRecords: records, isLoading } = useBkashContext();
  const { contacts } = useMemo(() => bkashFrequentContacts(records), [records]);
  const [detail, setDetail] = useState<BkashFrequentContact | null>(null);
  const { sorted, table } = useContactTable({ contacts, columns: BKASH_COLUMNS, onRow: setDetail });
  if (isLoading && uploadedBkashFiles.length === 0) return message('Loading bKash data...');
  if (uploadedBkashFiles.length === 0) return message('Please upload bKash statement files to identify frequent contacts.');
  if (records.length === 0) return message('No bKash records match the current filters. Adjust filters to see frequent contacts.');
  return (
    <div className="mm-view" data-testid="bkash-frequent-contacts">
      <div className="mm-toolbar">
        <div>
          <h2>bKash Frequent Contacts</h2>
          <p className="mm-sub">Accounts with 2 or more interactions with the statement account.</p>
        </div>
        <button type="button" className="btn btn-primary btn-small"
          onClick={() => exportContacts(`bkash_frequent_contacts_${todayUtc()}.csv`, sorted, BKASH_EXPORT_HEADERS, csvCells(BKASH_COLUMNS))}>
          Export Contacts List
        </button>
      </div>
      {contacts.length === 0 ? <p className="mm-empty-inline">No frequent contacts found (min. 2 interactions) in the current bKash dataset.</p> : table}
      {detail && (
        <FrequentContactDetailModal serviceName="bKash" onClose={() => setDetail(null)} contact={{
          contactAccountNumber: detail.contactAccountNumber,
          sentCount: detail.sentFromStatementCount, sentAmount: detail.sentFromStatementAmount,
          receivedCount: detail.receivedByStatementCount, receivedAmount: detail.receivedByStatementAmount,
          totalInteractions: detail.totalInteractions, firstInteractionDate: detail.firstInteractionDate, lastInteractionDate: detail.lastInteractionDate,
        }} />
      )}
    </div>
  );
}

export interface ContactDetail {
  contactAccountNumber: string;
  sentCount: number;
  sentAmount: number;
  receivedCount: number;
  receivedAmount: number;
  totalInteractions: number;
  firstInteractionDate: number | null;
  lastInteractionDate: number | null;
}

const PRINT_CLASS = 'printing-mfs-modal';

export function FrequentContactDetailModal({ serviceName, contact, onClose }: { serviceName: string; contact: ContactDetail; onClose: () => void }) {
  useEffect(() => {
    const done = () => document.body.classList.remove(PRINT_CLASS);
    window.addEventListener('afterprint', done);
    return () => {
      window.removeEventListener('afterprint', done);
      done();
    };
  }, []);
  const print = () => {
    document.body.classList.add(PRINT_CLASS);
    window.print();
  };
  return (
    <div className="modal-backdrop mfs-contact-detail-modal-print-wrapper" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="modal mfs-contact-detail-modal-content" role="dialog" aria-modal="true" aria-label={`${serviceName} Frequent Contact Details`}>
        <div className="modal-head">
          <h2>{serviceName} Frequent Contact Details</h2>
          <button type="button" className="icon-button no-print" aria-label="Close" onClick={onClose}><X size={18} aria-hidden="true" /></button>
        </div>
        <div className="modal-body mm-detail">
          <p><strong>Contact Account Number:</strong> {contact.contactAccountNumber}</p>
          <h3>Sent from Statement Account:</h3>
          <p>Count: {contact.sentCount}</p>
          <p>Total Amount: {formatShortMoney(contact.sentAmount)}</p>
          <h3>Received by Statement Account:</h3>
          <p>Count: {contact.receivedCount}</p>
          <p>Total Amount: {formatShortMoney(contact.receivedAmount)}</p>
          <h3>Overall Interaction:</h3>
          <p>Total Interactions: {contact.totalInteractions}</p>
          <p>First Interaction: {when(contact.firstInteractionDate)}</p>
          <p>Last Interaction: {when(contact.lastInteractionDate)}</p>
        </div>
        <div className="modal-foot no-print">
          <button type="button" className="btn" onClick={print}>Print Details</button>
          <button type="button" className="btn btn-primary" onClick={onClose}>Close</button>
        </div>
      </div>
    </div>
  );
}
