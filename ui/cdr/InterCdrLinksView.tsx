// "Inter-CDR Links": numbers that link the loaded CDR files, common to all
// analysed files or otherwise notable, with per-file detail and exports.
import { useEffect, useMemo, useState } from 'react';
import { downloadCsvOrAlert } from '../base/downloadCsvOrAlert';
import { downloadCSV } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { useCDRContext } from './CDRContext';
import { type CommonNumberDetail, type InterCdrLink, type InterCdrLinkFile } from './cdrAnalytics';
import { useCdrAnalysis } from './useCdrAnalysis';
import type { CdrRecord } from './cdrRecord';
import { CdrRecordTable } from './CdrRecordRow';
import { CdrAnalysisFrame } from './CdrAnalysisFrame';
import { Pager, RankMark, SearchAndExport, StatCards, ViewHeader } from './CdrViewKit';
import { exportFileLabel, fileSafe } from './exportFileLabel';

const countText = (n: number) => (n === 1 ? '1 number found' : `${n} numbers found`);
/** Long record lists are shown in part; the exports carry all of them. */
const SHOWN_RECORDS = 500;

function exportRecords(number: string, file: { sourceName: string; fileName: string }, records: readonly CdrRecord[], base: string) {
  const keys = records.length > 0 ? Object.keys(records[0]) : [];
  const cell = (v: unknown) => (v === undefined || v === null ? '' : v instanceof Date ? v.toISOString() : String(v));
  downloadCsvOrAlert(
    `link_records_${fileSafe(number)}_${fileSafe(file.sourceName || file.fileName)}_${base}.csv`,
    records.map((r) => keys.map((k) => cell((r as Record<string, unknown>)[k]))),
    keys,
    'No records to export for this selection.',
  );
}

function RecordsToggle({ records, show, hide }: { records: readonly CdrRecord[]; show: string; hide: string }) {
  const [open, setOpen] = useState(false);
  return (
    <div>
      <button type="button" className="btn btn-small" onClick={() => setOpen(!open)}>
        {open ? hide : show}
      </button>
      {open && (
        <>
          <CdrRecordTable records={records.slice(0, SHOWN_RECORDS)} />
          {records.length > SHOWN_RECORDS && <p className="cdrv-muted">{`Showing the first ${SHOWN_RECORDS} of ${records.length} records; Export has all of them.`}</p>}
        </>
      )}
    </div>
  );
}

function CommonFileCard({ link, file, detail, base }: { link: InterCdrLink; file: InterCdrLinkFile; detail: CommonNumberDetail; base: string }) {
  const [open, setOpen] = useState(false);
  const list = (l: string[], none: string) => (l.length > 0 ? l.join(', ') : none);
  return (
    <div className="cdrv-sub">
      <div className="cdrv-card-head">
        <button type="button" className="cdrv-expander" aria-expanded={open} onClick={() => setOpen(!open)}>
          <span aria-hidden="true">{open ? '▼' : '▶'}</span>
          <strong>{detail.fileName}</strong>
          <span className="cdrv-muted">{`(${detail.sourceName})`}</span>
          <span className="cdrv-badge">{`${detail.recordCountInFile} records`}</span>
        </button>
        <button type="button" className="btn btn-small" onClick={() => exportRecords(link.number, file, file.records, base)}>
          Export
        </button>
      </div>
      {open && (
        <>
          <dl className="cdrv-kv">
            <dt>Contacts Made By</dt>
            <dd>{list(detail.contactedBParties, 'None')}</dd>
            <dt>Contacts Made To</dt>
            <dd>{list(detail.callingAParties, 'None')}</dd>
            <dt>LACs</dt>
            <dd>{list(detail.associatedLACs, 'N/A')}</dd>
            <dt>Cell IDs</dt>
            <dd>{list(detail.associatedCellIds, 'N/A')}</dd>
            <dt>IMEIs</dt>
            <dd>{list(detail.associatedIMEIs, 'N/A')}</dd>
            <dt>Addresses</dt>
            <dd>{list(detail.associatedAddresses, 'N/A')}</dd>
          </dl>
          <RecordsToggle records={file.records} show={`Show ${file.records.length} Raw Records`} hide={`Hide ${file.records.length} Raw Records`} />
        </>
      )}
    </div>
  );
}

function LinkCard({ link, index, base }: { link: InterCdrLink; index: number; base: string }) {
  const [open, setOpen] = useState(false);
  const common = link.isCommonAcrossAllSelectedFiles;
  const fileCount = common ? (link.commonNumberDetails?.length ?? link.files.length) : link.files.length;
  return (
    <li className="card" data-link={link.number} data-common={common}>
      <div className="cdrv-card-head">
        <button type="button" className="cdrv-expander" aria-expanded={open} onClick={() => setOpen(!open)}>
          <span aria-hidden="true">{open ? '▼' : '▶'}</span>
          {common && <RankMark index={index} />}
          <strong className="cdrv-mono">{link.number}</strong>
          {common ? (
            <>
              <span className="cdrv-badge cdrv-badge-green">Common in All Files</span>
              <span className="cdrv-muted">{`${link.totalOccurrences} total occurrences across ${fileCount} selected files`}</span>
            </>
          ) : (
            <>
              <span className="cdrv-badge">{fileCount === 1 ? '1 file' : `${fileCount} files`}</span>
              <span className="cdrv-muted">{`${link.totalOccurrences} total occurrences`}</span>
            </>
          )}
        </button>
      </div>
      {open &&
        (common
          ? link.files.map((f, i) => <CommonFileCard key={f.fileId} link={link} file={f} detail={link.commonNumberDetails![i]} base={base} />)
          : link.files.map((f) => (
              <div key={f.fileId} className="cdrv-sub">
                <div className="cdrv-card-head">
                  <span>
                    <strong>{f.fileName}</strong> <span className="cdrv-muted">{`(${f.sourceName})`}</span>{' '}
                    <span className="cdrv-badge">{`A: ${f.asAPartyCount}`}</span> <span className="cdrv-badge">{`B: ${f.asBPartyCount}`}</span>
                  </span>
                  <button type="button" className="btn btn-small" onClick={() => exportRecords(link.number, f, f.records, base)}>
                    Export
                  </button>
                </div>
                <RecordsToggle records={f.records} show={`Show ${f.records.length} Records`} hide={`Hide ${f.records.length} Records`} />
              </div>
            )))}
    </li>
  );
}

/** Links listed a page at a time: a busy store links thousands of numbers, and a card for each held the window. */
const LINKS_PAGE_SIZE = 50;

function LinkSection({ name, title, links, base }: { name: string; title: string; links: InterCdrLink[]; base: string }) {
  const [page, setPage] = useState(1);
  useEffect(() => setPage(1), [links]);
  if (links.length === 0) return null;
  const pages = Math.ceil(links.length / LINKS_PAGE_SIZE);
  const current = Math.min(page, pages);
  const first = (current - 1) * LINKS_PAGE_SIZE;
  const shown = links.slice(first, first + LINKS_PAGE_SIZE);
  return (
    <section data-link-section={name}>
      <h3>
        {title} <span className="cdrv-muted">{countText(links.length)}</span>
      </h3>
      <ul className="cdrv-list">
        {shown.map((l, j) => (
          <LinkCard key={l.number} link={l} index={first + j} base={base} />
        ))}
      </ul>
      {pages > 1 && (
        <Pager page={current} pages={pages} onPage={setPage} text={`Numbers ${first + 1}-${first + shown.length} of ${links.length} (page ${current} of ${pages})`} />
      )}
    </section>
  );
}

export function InterCdrLinksView(_props: ViewProps) {
  const { uploadedFiles, filesToAnalyze, activeFileTabId } = useCDRContext();
  const [search, setSearch] = useState('');
  // The store's links: at once for small lists, in slices for large ones (the window stays responsive).
  const analysis = useCdrAnalysis('linkAnalysisResults');
  const links = useMemo(() => analysis.value ?? [], [analysis.value]);
  const term = search.trim().toLowerCase();
  // Made once per answer and search, so a section's page holds until either changes.
  const { listed, common, other } = useMemo(() => {
    const listed = term ? links.filter((l) => l.number.toLowerCase().includes(term)) : links;
    return { listed, common: listed.filter((l) => l.isCommonAcrossAllSelectedFiles), other: listed.filter((l) => !l.isCommonAcrossAllSelectedFiles) };
  }, [links, term]);
  const total = listed.reduce((s, l) => s + l.totalOccurrences, 0);
  const fileIds = new Set(listed.flatMap((l) => l.files.map((f) => f.fileId)));
  const base = exportFileLabel(uploadedFiles, activeFileTabId, filesToAnalyze);
  const exportSummary = () =>
    downloadCSV(
      `link_analysis_summary_${base}_${term ? `filtered_${fileSafe(search.trim())}` : ''}.csv`,
      listed.map((l) => [
        l.number,
        l.totalOccurrences,
        l.isCommonAcrossAllSelectedFiles ? (l.commonNumberDetails?.length ?? l.files.length) : l.files.length,
        l.isCommonAcrossAllSelectedFiles ? 'Yes' : 'No',
      ]),
      ['Linked Number', 'Total Occurrences', 'Present in Files Count', 'Is Common in All Selected'],
    );

  return (
    <CdrAnalysisFrame
      view="interMatch"
      loadingText="Analyzing links..."
      noFiles={{ text: 'Please upload CDR files to begin analysis.' }}
      selectorTitle="Select Files for Link Analysis"
      analysis={analysis}
      empty={{ when: links.length === 0, title: 'No Links', message: 'No significant links found for the currently selected files and filters.' }}
    >
      {() => (
        <>
          <ViewHeader
            title="Inter-CDR Link Analysis Results"
            subtitle={`Found ${links.length} number(s) with notable links across ${filesToAnalyze.length} file(s)${term ? ` • ${listed.length} matching "${search.trim()}"` : ''}`}
            actions={<SearchAndExport placeholder="Search linked numbers..." search={search} onSearch={setSearch} clearable onExport={exportSummary} />}
          />
          {listed.length === 0 ? (
            <p className="cdrv-muted">{`No links found matching "${search.trim()}".`}</p>
          ) : (
            <>
              <StatCards
                items={[
                  ['Linked Numbers', listed.length],
                  ['Total Occurrences', total.toLocaleString('en-US')],
                  ['Files Analyzed', fileIds.size],
                  ['Avg/Link', (total / listed.length).toFixed(1)],
                ]}
              />
              <LinkSection name="common" title="Numbers Common Across All Selected Files" links={common} base={base} />
              <LinkSection name="other" title="Other Notable Links" links={other} base={base} />
            </>
          )}
        </>
      )}
    </CdrAnalysisFrame>
  );
}
