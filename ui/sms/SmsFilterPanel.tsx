// The SMS filter panel: the only writer of the store's filter state. Edits
// stay a draft until "Apply SMS Filters".
import { useEffect, useState } from 'react';
import { useSMSContext } from './SMSContext';
import { smsFileLabel } from './smsGridModel';
import { initialSmsFilterState, type SmsFilterState } from './smsRecord';
import './sms.css';

export function SmsFilterPanel() {
  const { smsFilterState, setSMSFilterState, uploadedSMSFiles } = useSMSContext();
  const [draft, setDraft] = useState<SmsFilterState>(smsFilterState);
  useEffect(() => setDraft(smsFilterState), [smsFilterState]);
  const text = (key: 'searchTerm' | 'filterByNumber' | 'contentKeyword', label: string, placeholder: string) => (
    <label>
      {label}
      <input type="text" placeholder={placeholder} value={draft[key]} onChange={(e) => setDraft({ ...draft, [key]: e.target.value })} />
    </label>
  );
  const day = (key: 'dateFrom' | 'dateTo', label: string) => (
    <label>
      {label}
      <input type="date" value={draft[key] ?? ''} onChange={(e) => setDraft({ ...draft, [key]: e.target.value || undefined })} />
    </label>
  );
  const toggleFile = (id: string) =>
    setDraft((d) => ({
      ...d,
      selectedFileIds: d.selectedFileIds.includes(id) ? d.selectedFileIds.filter((x) => x !== id) : [...d.selectedFileIds, id],
    }));
  return (
    <section className="sms-filter-panel card" aria-label="SMS Filter Controls">
      <h3>SMS Filter Controls</h3>
      <div className="sms-filter-fields">
        {text('searchTerm', 'General Search', 'Sender, Recipient, Content...')}
        {text('filterByNumber', 'Filter by Number', 'Enter specific number')}
        {text('contentKeyword', 'Content Keyword', 'Search in message content')}
        {day('dateFrom', 'Date From')}
        {day('dateTo', 'Date To')}
        <label>
          Direction
          <select value={draft.direction} onChange={(e) => setDraft({ ...draft, direction: e.target.value })}>
            <option value="">All Directions</option>
            <option value="SMSMO">Outgoing (SMSMO)</option>
            <option value="SMSMT">Incoming (SMSMT)</option>
          </select>
        </label>
      </div>
      {uploadedSMSFiles.length > 1 && (
        <fieldset className="sms-filter-files">
          <legend>Filter by SMS Files</legend>
          {uploadedSMSFiles.map((f) => (
            <label key={f.id}>
              <input type="checkbox" checked={draft.selectedFileIds.includes(f.id)} onChange={() => toggleFile(f.id)} /> {smsFileLabel(f)}
            </label>
          ))}
        </fieldset>
      )}
      <div className="sms-filter-actions">
        <button type="button" className="btn btn-primary" onClick={() => setSMSFilterState(draft)}>Apply SMS Filters</button>
        <button
          type="button"
          className="btn"
          onClick={() => {
            const reset = { ...initialSmsFilterState(), selectedFileIds: uploadedSMSFiles.map((f) => f.id) };
            setDraft(reset);
            setSMSFilterState(reset);
          }}
        >
          Reset Filters
        </button>
      </div>
    </section>
  );
}
