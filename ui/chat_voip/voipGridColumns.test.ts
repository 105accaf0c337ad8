// The VoIP grid, the IP profiler's table and their exports show what the
// VoIP description says: its grid fields, in its order, under its titles.
import { describe, expect, it } from 'vitest';
import { fieldTitle, gridFields } from '../records/sourceDescription';
import { VOIP_DESCRIPTION } from './voipDescription';
import { voipCallColumns } from './voipCallColumns';
import { buildVoipRecords } from './voipImport';
import { filterVoipRecords } from './voipFilters';
import { allRows } from '../base/exportUtils';
import { IP_PROFILE_CSV_HEADERS, ipProfileCsvRows, VOIP_CSV_HEADERS, voipExportRows } from './voipViewsModel';

const voipCsvRows = (records: Parameters<typeof voipExportRows>[0]) => allRows(voipExportRows(records)) as string[][];

const titles = gridFields(VOIP_DESCRIPTION).map((f) => fieldTitle(VOIP_DESCRIPTION, f));

describe('VoIP grid columns from the description', () => {
  it('heads the grid and its export with the description titles, in its order', () => {
    expect(voipCallColumns(true).map((c) => c.label)).toEqual(titles);
    expect(voipCallColumns(true).map((c) => c.sortKey)).toEqual(gridFields(VOIP_DESCRIPTION));
    expect(VOIP_CSV_HEADERS).toEqual([...titles, 'Source File']);
    expect(IP_PROFILE_CSV_HEADERS).toEqual(titles.filter((t) => t !== fieldTitle(VOIP_DESCRIPTION, 'ipAddress')));
    // The profiler words three heads shorter and has no IP column.
    expect(voipCallColumns(false).map((c) => c.label)).toEqual(['Timestamp', 'Source', 'Destination', 'Direction', 'Call Type', 'Duration']);
  });

  it('shows an imported call in every column as its field holds it', () => {
    const { records } = buildVoipRecords('v.xlsx', [
      ['Date & Time', 'Phone Number', 'Direction Name', 'IP Address', 'Duration (min)'],
      ['2024-03-05 10:00:00', '8801711000001', 'Outgoing call to 8801811000002 (IMO)', '10.0.0.1', '2.5 min'],
      ['2024-03-05 11:00:00', '8801711000001', 'Missed call', '10.0.0.2', '-'],
    ]);
    const byTitle = (row: string[]) => Object.fromEntries(titles.map((t, i) => [t, row[i]]));
    const [first, missed] = voipCsvRows(records).map(byTitle);
    expect(first).toMatchObject({ 'Source Number': '8801711000001', 'Destination Number': '8801811000002', Direction: 'Outgoing', 'Call Type': 'IMO', 'IP Address': '10.0.0.1', 'Duration (min)': '2.50' });
    expect(missed).toMatchObject({ 'Destination Number': '', Direction: 'Missed call', 'Call Type': 'Unknown', 'Duration (min)': '0.00' });
    const cells = voipCallColumns(true).map((c) => c.cell(records[0], 0));
    expect(cells).toEqual(voipCsvRows(records)[0].slice(0, titles.length));
    expect(ipProfileCsvRows(records)[0]).toEqual(cells.filter((_, i) => titles[i] !== 'IP Address'));
  });
});

describe('VoIP search over the description', () => {
  const { records } = buildVoipRecords('calls.xlsx', [
    ['Date & Time', 'Phone Number', 'Direction Name', 'IP Address', 'Duration (min)'],
    ['2024-03-05 10:00:00', '8801711000001', 'Outgoing call to 8801811000002 (IMO)', '10.0.0.1', '2.5'],
    ['2024-03-05 11:00:00', '8801711000003', 'Missed call', '10.0.0.2', '4'],
  ]);
  const search = (searchTerm: string) => filterVoipRecords([{ id: 'f', name: 'calls.xlsx', sourceName: 'calls', headers: [], records }], { searchTerm, selectedFileIds: [] }).length;

  it.each([
    ['8801811000002', 1], ['imo', 1], ['10.0.0.2', 1], ['missed', 1], ['outgoing', 1], ['calls.xlsx', 2],
    // The row number and the id are the record's own keys, not data.
    ['calls.xlsx-', 0],
  ] as const)('"%s" finds %i calls', (term, n) => expect(search(term)).toBe(n));
});
