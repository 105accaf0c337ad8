import { describe, expect, it } from 'vitest';
import {
  allDataDataset, currentViewDataset, datasetColumns, datasetCsvBlob, datasetJsonBlob, fileDateStamp, type FrameSources, type SourceData,
} from './frameData';

const none: SourceData = { records: [], files: [] };
const sources = (over: Partial<FrameSources>): FrameSources => ({
  cdr: none, sms: none, ipdr: none, lac: none, nagad: none, bkash: none, roket: none, voip: none, ...over,
});
const data = (records: object[]): SourceData => ({ records, files: [{ name: 'f.xlsx', sourceName: 'F', records }] });
const noYield = { yieldFn: async () => {} };

async function csvOf(s: FrameSources, view: string, headers = true) {
  const d = currentViewDataset(view, s, 'export');
  return (await (await datasetCsvBlob(d, await datasetColumns(d, noYield), headers, noYield))!.text());
}

describe('export datasets', () => {
  it('maps each grid view to its source, other views to CDR+SMS+IPDR tagged', () => {
    const s = sources({
      cdr: data([{ A: 1 }]), sms: data([{ S: 1 }]), ipdr: data([{ I: 1 }]), lac: data([{ L: 1 }]), nagad: data([{ N: 1 }]),
      bkash: data([{ B: 1 }]), roket: data([{ R: 1 }]), voip: data([{ V: 1 }]),
    });
    const table: Array<[string, string, string, object[]]> = [
      ['data', 'cdr_data', 'cdr_report', s.cdr.records as object[]],
      ['lacGraphAnalysis', 'cdr_data', 'cdr_report', s.cdr.records as object[]],
      ['smsDataView', 'sms_data', 'sms_report', s.sms.records as object[]],
      ['ipdrAnalysis', 'ipdr_data', 'ipdr_report', s.ipdr.records as object[]],
      ['lacDataView', 'lac_data', 'lac_report', s.lac.records as object[]],
      ['nagadDataGrid', 'nagad_data', 'nagad_report', s.nagad.records as object[]],
      ['bkashNetworkVisualizer', 'bkash_data', 'bkash_report', s.bkash.records as object[]],
      ['roketDataGrid', 'roket_data', 'roket_report', s.roket.records as object[]],
      ['voipDataGrid', 'voip_data', 'voip_report', s.voip.records as object[]],
    ];
    for (const [view, exportName, reportName, records] of table) {
      const d = currentViewDataset(view, s, 'export');
      expect([d.exportName, d.reportName, d.parts.length, d.parts[0].records, d.parts[0].sourceTag], view).toEqual([exportName, reportName, 1, records, undefined]);
    }
    const other = currentViewDataset('dashboard', s, 'export');
    expect(other.exportName).toBe('all_data');
    expect(other.parts.map((p) => p.sourceTag)).toEqual(['CDR', 'SMS', 'IPDR']);
    expect(currentViewDataset('dashboard', s, 'report').parts).toEqual([{ records: s.cdr.records }]);
    expect(allDataDataset(s).parts.map((p) => p.sourceTag)).toEqual(['CDR', 'SMS', 'IPDR', 'LAC', 'Nagad', 'Bkash']);
  });

  it('with only SMS loaded, the dashboard export is all_data of the SMS records tagged "SMS"', async () => {
    const s = sources({ sms: data([{ id: 'a', Content: 'hi' }]) });
    expect(await csvOf(s, 'dashboard')).toBe('id,Content,_source\r\na,hi,SMS\r\n');
  });

  it('columns are the union of the field names in first-seen order; missing cells are empty, zero is 0', async () => {
    const s = sources({ cdr: data([{ APARTY: '8801', CALL_DURATION: 0 }, { APARTY: '8802', IMEI: '35', note: null }, { BPARTY: 'x,"y"' }]) });
    expect(await csvOf(s, 'data')).toBe(
      'APARTY,CALL_DURATION,IMEI,note,BPARTY\r\n8801,0,,,\r\n8802,,35,,\r\n,,,,"x,""y"""\r\n',
    );
    expect(await csvOf(s, 'data', false)).toBe('8801,0,,,\r\n8802,,35,,\r\n,,,,"x,""y"""\r\n');
  });

  it('CSV built over several chunks equals the one-chunk file; JSON equals JSON.stringify(list, null, 2)', async () => {
    const records = Array.from({ length: 23 }, (_, i) => ({ id: String(i), text: `line\n${i}`, nested: { n: i }, list: [i] }));
    const s = sources({ cdr: data(records), sms: data([{ Content: 'x' }]) });
    const d = currentViewDataset('dashboard', s, 'export');
    const cols = await datasetColumns(d, noYield);
    const one = await (await datasetCsvBlob(d, cols, true, { ...noYield, chunkRows: 1000 }))!.text();
    const many = await (await datasetCsvBlob(d, cols, true, { ...noYield, chunkRows: 4 }))!.text();
    expect(many).toBe(one);
    const json = await (await datasetJsonBlob(d, { ...noYield, chunkRows: 5 }))!.text();
    const expected = [...records.map((r) => ({ ...r, _source: 'CDR' })), { Content: 'x', _source: 'SMS' }];
    expect(json).toBe(JSON.stringify(expected, null, 2));
    expect(await (await datasetJsonBlob(currentViewDataset('data', sources({}), 'export'), noYield))!.text()).toBe('[]');
  });

  it('a cancelled export builds no file', async () => {
    const s = sources({ cdr: data(Array.from({ length: 20 }, (_, i) => ({ i }))) });
    const d = currentViewDataset('data', s, 'export');
    expect(await datasetCsvBlob(d, ['i'], true, { chunkRows: 5, yieldFn: async () => {}, isCancelled: () => true })).toBeNull();
  });

  it('file names carry the UTC date', () => {
    expect(fileDateStamp(new Date('2024-03-09T20:30:00Z'))).toBe('2024-03-09');
  });
});
