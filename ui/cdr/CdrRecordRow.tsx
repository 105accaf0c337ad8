// The compact record row of the link and chain lists.
import { formatDateTime, formatDuration } from '../base/dateUtils';
import type { CdrRecord } from './cdrRecord';

export const CDR_RECORD_ROW_HEADINGS = ['Time', 'AParty', 'BParty', 'Duration', 'Type', 'Network', 'Cell', 'Address'];

export function CdrRecordRow({ record }: { record: CdrRecord }) {
  return (
    <tr>
      <td>{formatDateTime(record.START_DTTIME)}</td>
      <td className="cdrv-mono">{record.APARTY}</td>
      <td className="cdrv-mono">{record.BPARTY}</td>
      <td>{formatDuration(parseInt(String(record.CALL_DURATION ?? ''), 10))}</td>
      <td>{record.USAGE_TYPE}</td>
      <td>{record.NETWORK_TYPE || 'N/A'}</td>
      <td className="cdrv-mono">{`${record.LACSTARTA}-${record.CISTARTA}`}</td>
      <td>{record.ADDRESS || 'N/A'}</td>
    </tr>
  );
}

export function CdrRecordTable({ records }: { records: readonly CdrRecord[] }) {
  return (
    <div className="cdrv-table-wrap">
      <table className="cdrv-table">
        <thead>
          <tr>
            {CDR_RECORD_ROW_HEADINGS.map((h) => (
              <th key={h}>{h}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {records.map((r) => (
            <CdrRecordRow key={r.id} record={r} />
          ))}
        </tbody>
      </table>
    </div>
  );
}
