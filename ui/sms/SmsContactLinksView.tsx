// "Contact Links": one row per pair of numbers that messaged each other,
// with the count each way; a dialog lists and exports the pair's messages.
import { useEffect, useMemo, useState } from 'react';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { downloadCSV } from '../base/exportUtils';
import { SortTable, type TableColumn } from '../base/SortTable';
import type { ViewProps } from '../base/viewTypes';
import { Pager } from '../base/viewKit';
import { useSMSContext } from './SMSContext';
import {
  buildSmsContactLinks, INITIAL_LINK_SORT, interactionText, linkDialogTitle, linkKey, LINKS_CSV_HEADERS, linksCsvRows, LINKS_PER_PAGE,
  MESSAGES_CSV_HEADERS, messagesCsvName, messagesCsvRows, MESSAGES_PER_PAGE, nextDescFirst, searchLinks, sortLinkMessages, sortLinks,
  type LinkSortKey, type MessageSortKey, type Sort, type SmsContactLink,
} from './smsContactLinks';
import { na, pageCount, smsTimeText, utcDateStamp } from './smsKeys';
import type { SmsRecord } from './smsRecord';
import './sms.css';

const MESSAGE_COLUMNS: TableColumn<SmsRecord, MessageSortKey>[] = [
  { sortKey: 'Timestamp', label: 'Timestamp', cellClass: 'sms-nowrap', cell: smsTimeText },
  { sortKey: 'Initiator', label: 'Sender', cellClass: 'sms-nowrap', cell: (r) => na(r.Initiator) },
  { sortKey: 'Recipient', label: 'Recipient', cellClass: 'sms-nowrap', cell: (r) => na(r.Recipient) },
  { sortKey: 'Content', label: 'Content', cellClass: 'sms-wrap', cell: (r) => na(r.Content) },
  { sortKey: 'fileName', label: 'Source File', cellClass: 'sms-cut', title: (r) => r.fileName, cell: (r) => na(r.fileName) },
];

const LINK_COLUMNS: TableColumn<SmsContactLink, LinkSortKey>[] = [
  { sortKey: 'party1', label: 'Party 1', cellClass: 'sms-nowrap', cell: (l) => l.party1 },
  { sortKey: 'party2', label: 'Party 2', cellClass: 'sms-nowrap', cell: (l) => l.party2 },
  { sortKey: 'party1ToParty2Count', label: 'P1 ➔ P2', cell: (l) => l.party1ToParty2Count },
  { sortKey: 'party2ToParty1Count', label: 'P2 ➔ P1', cell: (l) => l.party2ToParty1Count },
  { sortKey: 'totalMessages', label: 'Total', cell: (l) => l.totalMessages },
  { sortKey: 'firstInteraction', label: 'First Interaction', cellClass: 'sms-nowrap', cell: (l) => interactionText(l.firstInteraction) },
  { sortKey: 'lastInteraction', label: 'Last Interaction', cellClass: 'sms-nowrap', cell: (l) => interactionText(l.lastInteraction) },
];

function LinkDialog({ link, onClose }: { link: SmsContactLink; onClose: () => void }) {
  const [sort, setSort] = useState<Sort<MessageSortKey>>({ key: 'Timestamp', dir: 'desc' });
  const [page, setPage] = useState(1);
  const sorted = useMemo(() => sortLinkMessages(link.records, sort), [link, sort]);
  const pages = pageCount(sorted.length, MESSAGES_PER_PAGE);
  const rows = sorted.slice((page - 1) * MESSAGES_PER_PAGE, page * MESSAGES_PER_PAGE);
  const title = linkDialogTitle(link);
  return (
    <div className="sms-modal-backdrop" onClick={onClose}>
      <div className="sms-modal" role="dialog" aria-modal="true" aria-label={title} onClick={(e) => e.stopPropagation()}>
        <div className="sms-modal-head">
          <h3>{title}</h3>
          <div className="sms-actions">
            {/* The messages in store order, not the dialog's sort. */}
            <button type="button" className="btn btn-small btn-primary" onClick={() => downloadCSV(messagesCsvName(title), messagesCsvRows(link.records), MESSAGES_CSV_HEADERS)}>
              Export Messages
            </button>
            <button type="button" className="btn btn-small" onClick={onClose}>Close</button>
          </div>
        </div>
        <SortTable columns={MESSAGE_COLUMNS} rows={rows} rowKey={(r) => r.id} className="sms-table" wrapClass="sms-table-wrap" sortClass="sms-sortable"
          sort={sort} onSort={(key) => { setSort((s) => nextDescFirst(s, key)); setPage(1); }} />
        <Pager className="sms-pager" page={page} pages={pages} onPage={setPage} label={<span>Page {page} of {pages} ({sorted.length} messages)</span>} previousText="Prev" />
      </div>
    </div>
  );
}

export function SmsContactLinksView(_props: ViewProps) {
  const { filteredSMSRecords, uploadedSMSFiles, isLoading } = useSMSContext();
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [sort, setSort] = useState<Sort<LinkSortKey>>(INITIAL_LINK_SORT);
  const [open, setOpen] = useState<SmsContactLink | null>(null);
  // Nothing is built while the store is busy.
  const links = useMemo(() => (isLoading ? [] : buildSmsContactLinks(filteredSMSRecords)), [filteredSMSRecords, isLoading]);
  const shown = useMemo(() => sortLinks(searchLinks(links, search), sort), [links, search, sort]);
  useEffect(() => setPage(1), [links]);
  const pages = pageCount(shown.length, LINKS_PER_PAGE);
  const current = Math.min(page, pages);
  const rows = shown.slice((current - 1) * LINKS_PER_PAGE, current * LINKS_PER_PAGE);

  if (isLoading && links.length === 0) return <LoadingSpinner message="Analyzing SMS links..." />;
  if (uploadedSMSFiles.length === 0) {
    return <div className="sms-view"><p className="sms-notice card">Please upload SMS data files to analyze contact links.</p></div>;
  }
  if (links.length === 0) {
    return (
      <div className="sms-view">
        <div className="card">
          <p className="sms-notice">No contact links found in the current SMS data.</p>
          <p className="sms-hint">This could be due to filters or the nature of the data.</p>
        </div>
      </div>
    );
  }

  const sortBy = (key: LinkSortKey) => {
    setSort((s) => nextDescFirst(s, key));
    setPage(1);
  };
  const linkColumns: TableColumn<SmsContactLink, LinkSortKey>[] = [
    ...LINK_COLUMNS,
    { id: 'actions', label: 'Actions', cell: (l) => <button type="button" className="btn btn-small" onClick={() => setOpen(l)}>Details</button> },
  ];
  return (
    <div className="sms-view" data-testid="sms-contact-links">
      <div className="sms-toolbar">
        <div>
          <h2>SMS Contact Links Analysis</h2>
          <p className="sms-sub">Identified {links.length} unique communication links.</p>
        </div>
        <div className="sms-actions">
          <input type="text" placeholder="Search by number..." value={search} onChange={(e) => { setSearch(e.target.value); setPage(1); }} />
          <button type="button" className="btn btn-small btn-primary"
            onClick={() => downloadCSV(`sms_contact_links_summary_${utcDateStamp()}.csv`, linksCsvRows(shown), LINKS_CSV_HEADERS)}>
            Export Links Summary
          </button>
        </div>
      </div>
      {shown.length === 0 ? (
        <p className="sms-notice card"> No links found matching "{search}".</p>
      ) : (
        <div className="card">
          <SortTable columns={linkColumns} rows={rows} rowKey={linkKey} className="sms-table" testId="sms-links-table" wrapClass="sms-table-wrap"
            sortClass="sms-sortable" sort={sort} onSort={sortBy} />
          <Pager className="sms-pager" page={current} pages={pages} onPage={setPage} label={<span>Page {current} of {pages} (Total: {shown.length} links)</span>} />
        </div>
      )}
      {open && <LinkDialog link={open} onClose={() => setOpen(null)} />}
    </div>
  );
}
