// One case file shown read-only: its fields, suspects, tasks and activity log.
import './suspects.css';
import { formatDateTime } from '../base/dateUtils';
import type { InvestigationFile } from '../records/investigationFileTypes';
import { LIST_FIELDS } from './investigationFilesViewModel';

function Field({ label, value }: { label: string; value: string }) {
  return (
    <div className="case-field">
      <dt>{label}</dt>
      <dd>{value}</dd>
    </div>
  );
}

export function CaseDetails({ f }: { f: InvestigationFile }) {
  const activity = [...f.activityTimeline].reverse();
  return (
    <>
      <dl className="case-fields">
        <Field label="Case Name" value={f.caseName} />
        <Field label="Case Number" value={f.caseNumber || 'No Case Number'} />
        <Field label="Status" value={f.status} />
        <Field label="Folder" value={f.folderName || 'N/A'} />
        <Field label="Assigned Officer" value={f.assignedOfficer || 'N/A'} />
      </dl>
      <dl className="case-fields">
        <Field label="Summary/Notes" value={f.summary || 'No summary provided.'} />
      </dl>
      <section className="case-section">
        <h3>Tasks</h3>
        {f.tasks.length === 0 ? (
          <p className="muted">No tasks for this case.</p>
        ) : (
          f.tasks.map((t) => (
            <div className="case-item" key={t.id}>
              <div className="case-details-head">
                <strong>{t.title}</strong>
                <span className="badge badge-task">{t.status}</span>
              </div>
              <div className="muted small">{`Assigned: ${t.assignedTo || 'N/A'} • Due: ${t.dueDate || 'N/A'}`}</div>
              {t.notes && <div>{t.notes}</div>}
            </div>
          ))
        )}
      </section>
      <section className="case-section">
        <h3>Activity Timeline</h3>
        {activity.length === 0 ? (
          <p className="muted">No activity yet.</p>
        ) : (
          activity.map((a) => (
            <div className="case-item" key={a.id}>
              <strong>{a.action}</strong> <span className="muted small">{formatDateTime(a.timestamp)}</span>
              {(a.actor || a.details) && (
                <div className="muted small">{[a.actor ? `By: ${a.actor}` : '', a.details ?? ''].filter(Boolean).join(' • ')}</div>
              )}
            </div>
          ))
        )}
      </section>
      <section className="case-section">
        <h3>Suspects</h3>
        {f.suspects.length === 0 ? (
          <p className="muted">No suspects added to this case.</p>
        ) : (
          f.suspects.map((s) => (
            <div className="case-item" key={s.id}>
              <strong>{s.name}</strong>
              <dl className="case-fields">
                {LIST_FIELDS.map((lf) => (
                  <Field key={lf.key} label={lf.view} value={(s[lf.key] as string[]).join(', ') || 'N/A'} />
                ))}
                <Field label="NID" value={s.nid || 'N/A'} />
                <Field label="Address" value={s.address || 'N/A'} />
                <Field label="Notes" value={s.notes || 'N/A'} />
              </dl>
            </div>
          ))
        )}
      </section>
    </>
  );
}
