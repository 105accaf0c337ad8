// "Suspect Watchlist Management": the list of persons of interest with their
// numbers and handsets. Every name, number and note is drawn as text.
import { useContext, useMemo, useState, type HTMLAttributes } from 'react';
import { Edit, Plus, Trash2, Upload } from 'lucide-react';
import './suspects.css';
import type { ViewProps } from '../base/viewTypes';
import { formatDateTime } from '../base/dateUtils';
import { SortTable } from '../base/SortTable';
import { downloadCSV, exportExcel } from '../base/exportUtils';
import { WatchlistContext } from './WatchlistContext';
import type { WatchlistSuspect } from '../records/watchlistTypes';
import { validateWatchlistForm, type WatchlistFormInput } from './watchlistForm';
import { parseWatchlistCsv, WATCHLIST_EXPORT_HEADERS, WatchlistCsvError, watchlistExportRows } from './watchlistCsv';
import { ConfirmDialog, ExportMenu, exportTimestamp, FlashMessage, ShareSwitch, StatCard, useFlash } from '../base/widgets';
import { FilePickButton } from '../base/FilePickButton';
import { SortDirectionButton, SuspectsHead } from './SuspectsViewKit';
import { NotSavedError } from './hostCaseList';
import { isDesktopApp } from '../base/bridge';
import { SaveStatusPanel } from './SaveStatusPanel';

type SortKey = 'date' | 'name' | 'msisdns' | 'imeis';

const emptyForm: WatchlistFormInput = { name: '', msisdns: '', imeis: '', notes: '', isShared: false };

function describeSuspect(v: unknown): string[] {
  const s = (v ?? {}) as Partial<WatchlistSuspect>;
  return [
    `Name: ${s.name ?? ''}`,
    `MSISDN(s): ${(s.msisdns ?? []).join(', ') || 'N/A'}`,
    `IMEI(s): ${(s.imeis ?? []).join(', ') || 'N/A'}`,
    `Notes: ${s.notes || 'N/A'}`,
  ];
}

function firstTwo(list: string[]): string {
  if (list.length === 0) return 'N/A';
  const shown = list.slice(0, 2).join(', ');
  return list.length > 2 ? `${shown} +${list.length - 2} more` : shown;
}

export function SuspectForm({
  initial,
  editing,
  onSave,
  onCancel,
}: {
  initial: WatchlistFormInput;
  editing: boolean;
  onSave: (suspect: ReturnType<typeof validateWatchlistForm> & { suspect: unknown }) => void;
  onCancel: () => void;
}) {
  const [form, setForm] = useState(initial);
  const [error, setError] = useState<string | null>(null);
  const set = (k: keyof WatchlistFormInput) => (e: { target: { value: string } }) => setForm({ ...form, [k]: e.target.value });
  return (
    <form
      className="card suspects-form"
      aria-label={editing ? 'Edit Suspect' : 'Add New Suspect'}
      onSubmit={(e) => {
        e.preventDefault();
        const result = validateWatchlistForm(form);
        if ('error' in result) setError(result.error);
        else onSave(result);
      }}
    >
      <h2>{editing ? 'Edit Suspect' : 'Add New Suspect'}</h2>
      {error && (
        <div className="suspects-form-error" role="alert">
          {error}
        </div>
      )}
      <label>
        <span>
          Name/Alias <span className="required">*</span>
        </span>
        <input name="name" value={form.name} onChange={set('name')} />
      </label>
      <label>
        <span>
          MSISDN(s) <span className="hint">(comma-separated)</span>
        </span>
        <input name="msisdns" value={form.msisdns} onChange={set('msisdns')} placeholder="e.g., 01xxxxxxxxx, 01xxxxxxxxx" />
      </label>
      <label>
        <span>
          IMEI(s) <span className="hint">(comma-separated)</span>
        </span>
        <input name="imeis" value={form.imeis} onChange={set('imeis')} placeholder="e.g., 35xxxxxxxxxxxxx, 86xxxxxxxxxxxxx" />
      </label>
      <label>
        <span>Notes</span>
        <textarea name="notes" rows={3} value={form.notes} onChange={set('notes')} placeholder="Any relevant notes about this suspect..." />
      </label>
      <label className="check">
        <input type="checkbox" checked={form.isShared} onChange={(e) => setForm({ ...form, isShared: e.target.checked })} />
        Share with team (others can see this suspect)
      </label>
      <div className="suspects-actions">
        <button type="button" className="btn" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className="btn btn-primary">
          Save Suspect
        </button>
      </div>
    </form>
  );
}

function ShareCell({ s, onToggle }: { s: WatchlistSuspect; onToggle: () => void }) {
  // Inside the host the case database in use decides who sees an entry: the private file, a shared one or the server.
  if (isDesktopApp())
    return (
      <span className="badge" title="Who sees it follows the case database in use (Settings)">
        In the case database
      </span>
    );
  if (s.isOwner === false) return <span className="badge badge-shared">Shared by others</span>;
  return <ShareSwitch shared={!!s.isShared} onToggle={onToggle} />;
}

export function WatchlistManagement(_props: Partial<ViewProps>) {
  const store = useContext(WatchlistContext);
  const [search, setSearch] = useState('');
  const [sortKey, setSortKey] = useState<SortKey>('date');
  const [descending, setDescending] = useState(true);
  const [mode, setMode] = useState<'table' | 'cards'>('table');
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [form, setForm] = useState<{ editing: WatchlistSuspect | null } | null>(null);
  const [confirm, setConfirm] = useState<{ kind: 'one'; suspect: WatchlistSuspect } | { kind: 'bulk' } | null>(null);
  const [flash, showFlash] = useFlash();

  const suspects = store?.suspects ?? [];
  const listed = useMemo(() => {
    const q = search.trim().toLowerCase();
    const hit = (s: WatchlistSuspect) =>
      !q ||
      s.name.toLowerCase().includes(q) ||
      s.msisdns.some((m) => m.toLowerCase().includes(q)) ||
      s.imeis.some((m) => m.toLowerCase().includes(q)) ||
      (s.notes ?? '').toLowerCase().includes(q);
    const out = suspects.filter(hit);
    const cmp: Record<SortKey, (a: WatchlistSuspect, b: WatchlistSuspect) => number> = {
      date: (a, b) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0),
      name: (a, b) => a.name.localeCompare(b.name),
      msisdns: (a, b) => a.msisdns.length - b.msisdns.length,
      imeis: (a, b) => a.imeis.length - b.imeis.length,
    };
    out.sort((a, b) => (descending ? -1 : 1) * cmp[sortKey](a, b));
    return out;
  }, [suspects, search, sortKey, descending]);

  if (!store) return <div className="suspects-view">Watchlist context is not available.</div>;

  const ownListed = listed.filter((s) => s.isOwner !== false);
  const allTicked = ownListed.length > 0 && ownListed.every((s) => selected.has(s.id));
  const toggle = (id: string) => {
    const next = new Set(selected);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    setSelected(next);
  };

  const doExport = (kind: 'csv' | 'xlsx') => {
    if (listed.length === 0) {
      window.alert('No suspects to export.');
      return;
    }
    const name = `watchlist_${exportTimestamp()}.${kind}`;
    const rows = watchlistExportRows(listed);
    if (kind === 'csv') downloadCSV(name, rows, [...WATCHLIST_EXPORT_HEADERS]);
    else void exportExcel(name, rows, [...WATCHLIST_EXPORT_HEADERS]);
  };

  const importCsv = async (file: File) => {
    let added = 0;
    try {
      const parsed = parseWatchlistCsv(await file.text());
      for (const s of parsed) {
        try {
          await store.addSuspect(s);
          added++;
        } catch (e) {
          // Kept in the queue and shown above the list.
          if (!(e instanceof NotSavedError)) throw e;
        }
      }
      // Those the store has not taken wait in the panel above the list.
      showFlash(`${added} suspect(s) imported successfully.`);
    } catch (e) {
      window.alert(e instanceof WatchlistCsvError ? e.message : 'Error importing CSV file. Please check the format.');
    }
  };

  /** A write's flash: the success text once the store has it, else why it waits. */
  const saved = async (write: () => Promise<unknown>, done: string): Promise<boolean> => {
    try {
      await write();
      showFlash(done);
      return true;
    } catch (e) {
      if (!(e instanceof NotSavedError)) throw e;
      // The change waits; the panel above the list says why.
      return false;
    }
  };

  const deleteOne = async (s: WatchlistSuspect) => {
    setConfirm(null);
    let gone = false;
    const ok = await saved(async () => (gone = await store.deleteSuspect(s.id)), `Suspect "${s.name}" deleted successfully.`);
    if (ok && gone) {
      selected.delete(s.id);
      setSelected(new Set(selected));
    }
  };
  const deleteBulk = async () => {
    setConfirm(null);
    let n = 0;
    for (const id of selected) {
      try {
        if (await store.deleteSuspect(id)) n++;
      } catch (e) {
        // Kept in the queue and shown above the list.
        if (!(e instanceof NotSavedError)) throw e;
      }
    }
    setSelected(new Set());
    showFlash(`${n} suspect(s) deleted successfully.`);
  };

  const actions = (s: WatchlistSuspect) => {
    const foreign = s.isOwner === false;
    const why = foreign ? store.saveStatus?.readOnlyReason ?? 'Shared by another device: only its owner can change it' : undefined;
    return (
      <span className="row-actions">
        <button type="button" className="icon-button" aria-label="Edit Suspect" title={why ?? 'Edit Suspect'} disabled={foreign} onClick={() => setForm({ editing: s })}>
          <Edit size={16} aria-hidden="true" />
        </button>
        <button type="button" className="icon-button" aria-label="Delete Suspect" title={why ?? 'Delete Suspect'} disabled={foreign} onClick={() => setConfirm({ kind: 'one', suspect: s })}>
          <Trash2 size={16} aria-hidden="true" />
        </button>
      </span>
    );
  };
  const share = (s: WatchlistSuspect) => (
    <ShareCell s={s} onToggle={() => void saved(() => store.updateSuspect(s.id, { isShared: !s.isShared }), `Suspect "${s.name}" updated successfully.`)} />
  );

  return (
    <div className="suspects-view" data-view="watchlist">
      <SuspectsHead
        title="Suspect Watchlist Management"
        actions={
          <>
            <button type="button" className="btn btn-primary" onClick={() => setForm({ editing: null })}>
              <Plus size={16} aria-hidden="true" /> Add New Suspect
            </button>
            <ExportMenu
              items={[
                { label: 'Export as CSV', run: () => doExport('csv') },
                { label: 'Export as Excel', run: () => doExport('xlsx') },
              ]}
            />
            <FilePickButton accept=".csv" inputData={{ 'data-testid': 'watchlist-import' }} onFile={(f) => void importCsv(f)}>
              <Upload size={16} aria-hidden="true" /> Import CSV
            </FilePickButton>
          </>
        }
      />
      <FlashMessage message={flash} />
      <SaveStatusPanel
        status={store.saveStatus}
        describe={describeSuspect}
        label={(c) => (c.item as WatchlistSuspect | undefined)?.name ?? suspects.find((x) => x.id === c.id)?.name ?? c.id}
        onResolve={(seq, keep) => void store.resolveConflict?.(seq, keep).catch(() => undefined)}
        onDiscard={(seq) => store.discardChange?.(seq)}
      />
      {form && (
        <SuspectForm
          key={form.editing?.id ?? 'new'}
          editing={!!form.editing}
          initial={
            form.editing
              ? {
                  name: form.editing.name,
                  msisdns: form.editing.msisdns.join(', '),
                  imeis: form.editing.imeis.join(', '),
                  notes: form.editing.notes ?? '',
                  isShared: !!form.editing.isShared,
                }
              : emptyForm
          }
          onCancel={() => setForm(null)}
          onSave={async (r) => {
            const s = r.suspect as Parameters<typeof store.addSuspect>[0];
            const editing = form.editing;
            setForm(null);
            if (editing) await saved(() => store.updateSuspect(editing.id, s), `Suspect "${s.name}" updated successfully.`);
            else await saved(() => store.addSuspect(s), `Suspect "${s.name}" added successfully.`);
          }}
        />
      )}
      {suspects.length > 0 && (
        <div className="suspects-stats">
          <StatCard label="Total Suspects" value={suspects.length} />
          <StatCard label="Total MSISDNs" value={suspects.reduce((n, s) => n + s.msisdns.length, 0)} />
          <StatCard label="Total IMEIs" value={suspects.reduce((n, s) => n + s.imeis.length, 0)} />
          <StatCard label="With Notes" value={suspects.filter((s) => (s.notes ?? '').trim() !== '').length} />
        </div>
      )}
      {suspects.length === 0 && !form ? (
        <div className="card suspects-empty">
          <p>No suspects currently in the watchlist.</p>
          <p className="muted">Click "Add New Suspect" to start building your watchlist.</p>
        </div>
      ) : suspects.length > 0 ? (
        <>
          <div className="suspects-toolbar no-print">
            <input type="search" aria-label="Search suspects" placeholder="Search by name, MSISDN, IMEI, or notes..." value={search} onChange={(e) => setSearch(e.target.value)} />
            <select aria-label="Sort" value={sortKey} onChange={(e) => setSortKey(e.target.value as SortKey)}>
              <option value="date">Sort by Date</option>
              <option value="name">Sort by Name</option>
              <option value="msisdns">Sort by MSISDN Count</option>
              <option value="imeis">Sort by IMEI Count</option>
            </select>
            <SortDirectionButton descending={descending} onToggle={() => setDescending(!descending)} />
            <button type="button" className={mode === 'table' ? 'btn btn-small btn-primary' : 'btn btn-small'} onClick={() => setMode('table')}>
              Table View
            </button>
            <button type="button" className={mode === 'cards' ? 'btn btn-small btn-primary' : 'btn btn-small'} onClick={() => setMode('cards')}>
              Cards View
            </button>
            {selected.size > 0 && (
              <button type="button" className="btn btn-small btn-danger" onClick={() => setConfirm({ kind: 'bulk' })}>
                Delete Selected ({selected.size})
              </button>
            )}
          </div>
          <p className="muted small">
            Showing {listed.length} of {suspects.length} suspect(s)
            {search.trim() ? ` (filtered by "${search.trim()}")` : ''}
          </p>
          {mode === 'table' ? (
            <SortTable wrapClass="card suspects-table-wrap" className="suspects-table" rows={listed} rowKey={(s) => s.id}
              rowProps={(s) => ({ 'data-suspect-id': s.id }) as HTMLAttributes<HTMLTableRowElement>} columns={[
                {
                  id: 'select',
                  label: (
                    <input
                      type="checkbox"
                      aria-label="Select all suspects"
                      checked={allTicked}
                      onChange={() => setSelected(allTicked ? new Set() : new Set(ownListed.map((s) => s.id)))}
                    />
                  ),
                  cell: (s) => (
                    <input type="checkbox" aria-label={`Select ${s.name}`} disabled={s.isOwner === false} checked={selected.has(s.id)} onChange={() => toggle(s.id)} />
                  ),
                },
                { label: 'Name/Alias', cell: (s) => s.name },
                { label: 'MSISDN(s)', cell: (s) => firstTwo(s.msisdns), cellClass: 'mono' },
                { label: 'IMEI(s)', cell: (s) => firstTwo(s.imeis), cellClass: 'mono' },
                { label: 'Notes', cell: (s) => s.notes || 'N/A' },
                { label: 'Share', cell: share },
                { label: 'Created At', cell: (s) => formatDateTime(s.createdAt) },
                { label: 'Actions', cell: actions },
              ]} />
          ) : (
            <div className="suspects-cards">
              {listed.map((s) => (
                <div key={s.id} className="card suspects-card" data-suspect-id={s.id}>
                  <div className="suspects-card-head">
                    <label className="case-entry-row">
                      <input type="checkbox" aria-label={`Select ${s.name}`} disabled={s.isOwner === false} checked={selected.has(s.id)} onChange={() => toggle(s.id)} />
                      <strong>{s.name}</strong>
                    </label>
                    {actions(s)}
                  </div>
                  <div>
                    <span className="muted small">MSISDN(s):</span> <span className="mono">{s.msisdns.join(', ') || 'N/A'}</span>
                  </div>
                  <div>
                    <span className="muted small">IMEI(s):</span> <span className="mono">{s.imeis.join(', ') || 'N/A'}</span>
                  </div>
                  <div>
                    <span className="muted small">Notes:</span> {s.notes || 'N/A'}
                  </div>
                  <div className="case-entry-row">
                    {share(s)}
                    <span className="muted small">{formatDateTime(s.createdAt)}</span>
                  </div>
                </div>
              ))}
            </div>
          )}
        </>
      ) : null}
      {confirm?.kind === 'one' && (
        <ConfirmDialog
          title="Confirm Deletion"
          message={`Are you sure you want to delete suspect "${confirm.suspect.name}"? This action cannot be undone.`}
          confirmLabel="Yes, Delete"
          onCancel={() => setConfirm(null)}
          onConfirm={() => void deleteOne(confirm.suspect)}
        />
      )}
      {confirm?.kind === 'bulk' && (
        <ConfirmDialog
          title="Confirm Bulk Deletion"
          message={`Are you sure you want to delete ${selected.size} selected suspect(s)? This action cannot be undone.`}
          confirmLabel="Yes, Delete All"
          onCancel={() => setConfirm(null)}
          onConfirm={() => void deleteBulk()}
        />
      )}
    </div>
  );
}
