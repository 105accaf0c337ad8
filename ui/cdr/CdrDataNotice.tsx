// The notices of the CDR data workspace and its grid: a titled note with
// suggestions, and the import error.
import './cdrDataView.css';

export function CdrDataNotice({ title, text, suggestions }: { title: string; text: string; suggestions?: string[] }) {
  return (
    <div className="cdr-notice card" data-notice={title}>
      <h3>{title}</h3>
      <p>{text}</p>
      {suggestions && (
        <ul>
          {suggestions.map((s) => (
            <li key={s}>{s}</li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function CdrDataError({ text }: { text: string }) {
  return (
    <div className="cdr-notice cdr-error card" role="alert">
      <h3>Error Loading Data</h3>
      <p className="cdr-error-text">{text}</p>
    </div>
  );
}
