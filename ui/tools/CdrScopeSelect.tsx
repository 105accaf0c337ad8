// Which records a CDR view covers: the whole case (every selected file) or
// one file, said in words and changed in one place. The choice is the store's
// active file, so the grid's tab and the views that follow it agree.
import { useCDRContext } from '../cdr';

export function CdrScopeSelect({ what = 'This view' }: { what?: string }) {
  const { filesToAnalyze, activeFileTabId, setActiveFileTabId } = useCDRContext();
  if (filesToAnalyze.length === 0) return null;
  const one = activeFileTabId ? filesToAnalyze.find((f) => f.id === activeFileTabId) : undefined;
  const whole = filesToAnalyze.length === 1 ? 'The whole case (1 file)' : `The whole case (${filesToAnalyze.length} files)`;
  return (
    <label className="cdr-scope" data-cdr-scope={one ? 'file' : 'case'}>
      <span>{what} shows:</span>
      <select value={one ? one.id : ''} onChange={(e) => setActiveFileTabId(e.target.value || null)} aria-label="Records shown">
        <option value="">{whole}</option>
        {filesToAnalyze.map((f) => (
          <option key={f.id} value={f.id}>{`${f.sourceName || f.name} only`}</option>
        ))}
      </select>
    </label>
  );
}
