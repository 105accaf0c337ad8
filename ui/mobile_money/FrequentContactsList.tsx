// The frame of the frequent-contacts views: the notices while there is
// nothing to count, the heading with the list export, and the sorted, paged
// table of the contacts.
import { useMemo, useState, type ReactNode } from 'react';
import { downloadCsvOrAlert } from '../base/downloadCsvOrAlert';
import { exportRows } from '../base/exportUtils';
import { SortTable, type TableColumn } from '../base/SortTable';
import { Pager } from '../base/viewKit';
import { formatCompactKMB } from './amountForms';
import { sortContacts, type SortDirection } from './frequentContacts';
import { recordTimeText as when } from './recordTime';
import './mobileMoney.css';

const PAGE = 10;
const todayUtc = () => new Date().toISOString().slice(0, 10);

export interface ContactColumn<C> {
  key: keyof C & string;
  label: string;
  kind: 'text' | 'count' | 'amount' | 'date';
}

/** A side's member stem: C has both `<stem>Count` and `<stem>Amount`. */
type SideStem<C> = { [K in keyof C & string]: K extends `${infer P}Count` ? (`${P}Amount` extends keyof C ? P : never) : never }[keyof C & string];
interface ContactSide<C> {
  key: SideStem<C>;
  label: string;
}

/**
 * The columns of a contact list: the account, the count and amount of each
 * side (the members `<side>Count`, `<side>Amount`, headed "<label> (Count)",
 * "<label> (Amount)"), the total and the first and last interaction.
 */
export function contactColumns<C>(sent: ContactSide<C>, received: ContactSide<C>): ContactColumn<C>[] {
  const side = ({ key, label }: ContactSide<C>): ContactColumn<C>[] => [
    { key: `${key}Count` as keyof C & string, label: `${label} (Count)`, kind: 'count' },
    { key: `${key}Amount` as keyof C & string, label: `${label} (Amount)`, kind: 'amount' },
  ];
  return [
    { key: 'contactAccountNumber' as keyof C & string, label: 'Contact Account', kind: 'text' },
    ...side(sent),
    ...side(received),
    { key: 'totalInteractions' as keyof C & string, label: 'Total Interactions', kind: 'count' },
    { key: 'firstInteractionDate' as keyof C & string, label: 'First Interaction', kind: 'date' },
    { key: 'lastInteractionDate' as keyof C & string, label: 'Last Interaction', kind: 'date' },
  ];
}

const csvCells = <C,>(columns: ContactColumn<C>[]) => (c: C) => columns.map((col) => {
  const v = c[col.key] as unknown;
  if (col.kind === 'amount') return (v as number).toFixed(2);
  if (col.kind === 'date') return when(v as number | null);
  return v;
});

const tableColumn = <C,>(c: ContactColumn<C>): TableColumn<C, keyof C & string> => {
  const v = (r: C) => r[c.key] as unknown;
  if (c.kind === 'amount') {
    return { label: c.label, sortKey: c.key, cell: (r) => formatCompactKMB(v(r)), cellClass: 'mm-num-cell', title: (r) => (v(r) as number).toFixed(2) };
  }
  if (c.kind === 'date') return { label: c.label, sortKey: c.key, cell: (r) => when(v(r) as number | null) };
  return { label: c.label, sortKey: c.key, cell: (r) => String(v(r) ?? 'N/A'), cellClass: c.kind === 'count' ? 'mm-num-cell' : undefined };
};

const STATEMENT_COLUMN = { key: 'statementAccount', label: 'Statement Account', kind: 'text' } as const;

/** With several statement accounts loaded, each row says whose statement it is read from. */
function withStatementColumn<C extends { statementAccount: string | null }>(contacts: readonly C[], columns: ContactColumn<C>[]): ContactColumn<C>[] {
  const accounts = new Set(contacts.map((c) => c.statementAccount));
  return accounts.size > 1 ? [STATEMENT_COLUMN as ContactColumn<C>, ...columns] : columns;
}

const message = (text: string) => <div className="mm-view mm-empty"><p>{text}</p></div>;

export function FrequentContactsList<C extends { contactAccountNumber: string; statementAccount: string | null }>({
  service, testId, fileCount, recordCount, isLoading, contacts, columns: baseColumns, exportHeaders: baseHeaders, emptyText, onRow, children,
}: {
  /** The service's name as the texts spell it ("Nagad", "bKash"). */
  service: string;
  testId: string;
  fileCount: number;
  recordCount: number;
  isLoading: boolean;
  contacts: C[];
  columns: ContactColumn<C>[];
  /** The export's heads; the table's by default. */
  exportHeaders?: string[];
  emptyText: string;
  onRow?: (c: C) => void;
  /** Shown after the table (a detail dialog). */
  children?: ReactNode;
}) {
  const [sort, setSort] = useState<{ key: keyof C & string; dir: SortDirection }>({ key: 'totalInteractions' as keyof C & string, dir: 'desc' });
  const [page, setPage] = useState(1);
  const sorted = useMemo(() => sortContacts(contacts, sort.key, sort.dir), [contacts, sort]);
  const columns = useMemo(() => withStatementColumn(contacts, baseColumns), [contacts, baseColumns]);
  const exportHeaders = baseHeaders && columns.length > baseColumns.length ? [STATEMENT_COLUMN.label, ...baseHeaders] : baseHeaders;
  if (isLoading && fileCount === 0) return message(`Loading ${service} data...`);
  if (fileCount === 0) return message(`Please upload ${service} statement files to identify frequent contacts.`);
  if (recordCount === 0) return message(`No ${service} records match the current filters. Adjust filters to see frequent contacts.`);

  const pages = Math.max(1, Math.ceil(sorted.length / PAGE));
  const at = Math.min(page, pages);
  const rows = sorted.slice((at - 1) * PAGE, at * PAGE);
  const click = (key: keyof C & string) => {
    setSort((s) => (s.key === key ? { key, dir: s.dir === 'desc' ? 'asc' : 'desc' } : { key, dir: 'desc' }));
    setPage(1);
  };
  const exportList = () => downloadCsvOrAlert(`${service.toLowerCase()}_frequent_contacts_${todayUtc()}.csv`,
    exportRows(sorted, csvCells(columns)), exportHeaders ?? columns.map((c) => c.label));
  return (
    <div className="mm-view" data-testid={testId}>
      <div className="mm-toolbar">
        <div>
          <h2>{service} Frequent Contacts</h2>
          <p className="mm-sub">Accounts with 2 or more interactions with the statement account.</p>
        </div>
        <button type="button" className="btn btn-primary btn-small" onClick={exportList}>
          Export Contacts List
        </button>
      </div>
      {contacts.length === 0 ? <p className="mm-empty-inline">{emptyText}</p> : (
        <>
          <SortTable wrapClass="mm-table-wrap" className="mm-table" testId="mm-contacts-table" columns={columns.map(tableColumn)} rows={rows}
            rowKey={(r) => `${r.statementAccount ?? ''}\u0000${r.contactAccountNumber}`} sort={sort} onSort={click} unsortedAria="none"
            rowClass={() => (onRow ? 'mm-clickable' : undefined)} rowProps={onRow ? (r) => ({ onClick: () => onRow(r) }) : undefined} />
          {pages > 1 && (
            <Pager className="mm-pager" page={at} pages={pages} onPage={setPage} label={<span>Page {at} of {pages} (Total: {sorted.length} contacts)</span>} />
          )}
        </>
      )}
      {children}
    </div>
  );
}
