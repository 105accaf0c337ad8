// The SMS activity timeline: the daily volume of the filtered records, with
// CSV export.
import { useMemo, type ReactNode } from 'react';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { downloadCsvOrAlert } from '../base/downloadCsvOrAlert';
import type { ViewProps } from '../base/viewTypes';
import { useSMSContext } from './SMSContext';
import { SmsDailyChart } from './SmsDailyChart';
import { smsDailyActivity, timelineBarSize } from './smsDailyActivity';
import { utcDateStamp } from './smsKeys';
import './sms.css';

export const TIMELINE_CSV_HEADERS = ['Date', 'Sent SMS', 'Received SMS', 'Total SMS'];
export const timelineCsvName = (now?: Date) => `sms_daily_activity_timeline_${utcDateStamp(now)}.csv`;

export function SmsTimelineView(_props: ViewProps) {
  const { filteredSMSRecords, uploadedSMSFiles, isLoading } = useSMSContext();
  // While the store is busy the timeline shows no days.
  const days = useMemo(() => (isLoading ? [] : smsDailyActivity(filteredSMSRecords)), [filteredSMSRecords, isLoading]);
  const wrap = (body: ReactNode) => <div className="sms-view">{body}</div>;
  if (isLoading && days.length === 0) return <LoadingSpinner message="Loading SMS activity data..." />;
  if (uploadedSMSFiles.length === 0) return wrap(<p className="sms-notice card">Please upload SMS data files to view the activity timeline.</p>);
  const exportDays = () => {
    downloadCsvOrAlert(timelineCsvName(), days.map((d) => [d.date, String(d.sent), String(d.received), String(d.total)]), TIMELINE_CSV_HEADERS);
  };
  return (
    <div className="sms-view" data-testid="sms-timeline">
      <div className="sms-toolbar">
        <div>
          <h2>SMS Activity Timeline</h2>
          <p className="sms-sub">Daily breakdown of sent and received SMS messages.</p>
        </div>
        {days.length > 0 && <button type="button" className="btn btn-small btn-primary" onClick={exportDays}>Export Timeline Data</button>}
      </div>
      {days.length === 0 ? (
        <div className="card">
          <p className="sms-notice">No SMS activity found for the current filters.</p>
          <p className="sms-hint">Try adjusting global filters or ensure data has timestamps.</p>
        </div>
      ) : (
        <div className="card">
          <h3>Daily SMS Volume</h3>
          <SmsDailyChart days={days} height={400} barSize={timelineBarSize(days.length)} yLabel="SMS Count" />
        </div>
      )}
    </div>
  );
}
