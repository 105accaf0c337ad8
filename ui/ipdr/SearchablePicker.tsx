// A picker for long value lists (users, IPs, IMEIs can run to 100,000): a
// search box over the values and a list that draws only the rows in view.
import { useMemo, useState } from 'react';

const ROW = 28;
const VISIBLE = 10;

export function SearchablePicker({ label, placeholder, values, value, onChange, testId }: {
  label: string; placeholder: string; values: readonly string[]; value: string; onChange: (v: string) => void; testId?: string;
}) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [top, setTop] = useState(0);
  const shown = useMemo(() => {
    const q = query.trim().toLowerCase();
    return q ? values.filter((v) => v.toLowerCase().includes(q)) : values;
  }, [values, query]);
  const first = Math.max(0, Math.floor(top / ROW) - 2);
  const slice = shown.slice(first, first + VISIBLE + 4);
  const choose = (v: string) => {
    onChange(v);
    setOpen(false);
  };
  return (
    <div className="ipdr-picker" data-testid={testId}>
      <span className="ipdr-picker-label">{label}</span>
      <button type="button" className="ipdr-picker-button" aria-haspopup="listbox" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {value || placeholder} ▾
      </button>
      {open && (
        <div className="ipdr-picker-panel">
          <input type="text" autoFocus placeholder="Type to search..." value={query} onChange={(e) => { setQuery(e.target.value); setTop(0); }} aria-label={`Search ${label}`} />
          <div className="ipdr-picker-list" role="listbox" style={{ height: Math.min(VISIBLE, Math.max(shown.length, 1)) * ROW }} onScroll={(e) => setTop(e.currentTarget.scrollTop)}>
            <div style={{ height: (shown.length + 1) * ROW, position: 'relative' }}>
              <div role="option" aria-selected={value === ''} className="ipdr-picker-option" style={{ top: 0 }} onClick={() => choose('')}>{placeholder}</div>
              {slice.map((v, i) => (
                <div key={v} role="option" aria-selected={v === value} className="ipdr-picker-option" style={{ top: (first + i + 1) * ROW }} onClick={() => choose(v)}>
                  {v}
                </div>
              ))}
            </div>
          </div>
          <span className="ipdr-hint">{shown.length.toLocaleString()} of {values.length.toLocaleString()}</span>
        </div>
      )}
    </div>
  );
}
