// The VoIP views over a file kept as columns read what they read over the
// same records made whole: the grid's sorts and export, the IP profiles'
// export, the statistics and the call graph, on generated call logs.
import { describe, expect, it } from 'vitest';
import type { SheetRow } from '../records/readSpreadsheet';
import { readAllRows } from '../records/streamedSheet';
import { fileRowsOf, rowRecords } from '../records/rowColumns';
import { countRowsMade } from '../base/testing/rowsMade';
import { withFileIds } from '../records/rowColumnsFill';
import { allRows } from '../base/exportUtils';
import { voipReading } from './voipImport';
import { buildVoipGraphData, buildVoipIpProfiles, computeVoipDashboardStats } from './voipFilters';
import { ipProfileCsvRows, sortVoipRecords, voipExportRows, type VoipSortKey } from './voipViewsModel';
import type { VoipRecord } from './voipRecord';
import { randomFrom } from '../base/testing/randomFrom';

const pad2 = (n: number) => String(n).padStart(2, '0');

function callLog(seed: number, n: number): SheetRow[] {
  const rng = randomFrom(seed);
  const phone = () => `8801${7 + rng.int(3)}${String(rng.int(300)).padStart(8, '0')}`;
  const rows: SheetRow[] = [['Date & Time', 'Phone Number', 'Direction Name', 'IP Address', 'Duration (min)']];
  for (let i = 0; i < n; i++) {
    rows.push([
      rng.chance(0.1) ? '' : `2024-03-${pad2(1 + rng.int(28))} ${pad2(rng.int(24))}:${pad2(rng.int(60))}:00`,
      rng.chance(0.03) ? '' : phone(),
      rng.pick([`Outgoing call to ${phone()} (IMO)`, `Incoming call from ${phone()} (WhatsApp)`, 'Missed call', phone(), '']),
      rng.chance(0.2) ? '' : `10.0.${rng.int(4)}.${rng.int(20)}`,
      rng.pick([`${rng.int(30)}.5 min`, String(rng.int(90)), '-', '']),
    ]);
  }
  return rows;
}

/** The log read into columns and into whole records, named alike. */
async function bothWays(seed: number, n: number): Promise<{ kept: VoipRecord[]; whole: VoipRecord[] }> {
  const rows = callLog(seed, n);
  const columns = voipReading('calls.xlsx', rows, true);
  const objects = voipReading('calls.xlsx', rows);
  await readAllRows(columns, rows, undefined, 512);
  await readAllRows(objects, rows, undefined, 512);
  let byte = seed;
  const kept = withFileIds<VoipRecord>(columns.records, 'F', (b) => b.forEach((_, i) => (b[i] = (byte = (Math.imul(byte, 1664525) + 1013904223) >>> 0) >>> 24)))!;
  const whole = objects.records.map((r, i) => ({ ...r, id: kept[i].id, sourceFileId: 'F' }));
  return { kept, whole };
}

describe('VoIP views over a file kept as columns', () => {
  it.each([1, 2, 3, 4])('seed %i', async (seed) => {
    const { kept, whole } = await bothWays(seed, 1500);
    expect(kept.length).toBe(whole.length);
    expect(JSON.stringify(kept)).toBe(JSON.stringify(whole));
    const keys: VoipSortKey[] = ['timestamp', 'sourcePhoneNumber', 'destinationPhoneNumber', 'direction', 'callType', 'ipAddress', 'durationMinutes'];
    for (const key of keys) {
      for (const dir of ['asc', 'desc'] as const) {
        const got = sortVoipRecords(kept, { key, dir });
        expect(JSON.stringify(got), `${key} ${dir}`).toBe(JSON.stringify(sortVoipRecords(whole, { key, dir })));
        expect(allRows(voipExportRows(got))).toEqual(allRows(voipExportRows(sortVoipRecords(whole, { key, dir }))));
      }
    }
    // Read by place: the statistics, the graph and the profiles make no record of a file kept as columns.
    const unread = rowRecords<VoipRecord>(fileRowsOf(kept)!);
    const { made } = await countRowsMade(() => {
      computeVoipDashboardStats(unread);
      buildVoipGraphData(unread);
      buildVoipIpProfiles(unread);
    });
    expect(made).toBe(0);
    expect(computeVoipDashboardStats(kept)).toStrictEqual(computeVoipDashboardStats(whole));
    expect(buildVoipGraphData(kept)).toStrictEqual(buildVoipGraphData(whole));
    const profiles = buildVoipIpProfiles(kept);
    const wholeProfiles = buildVoipIpProfiles(whole);
    expect(profiles).toStrictEqual(wholeProfiles);
    for (const [ip, p] of profiles) expect(ipProfileCsvRows(p.records)).toEqual(ipProfileCsvRows(wholeProfiles.get(ip)!.records));
  });
});
