// The case with known answers, loaded through the importers: every view
// model's headline figures equal the answers written beside the case, and
// the views that show one figure agree with each other. (The money figures
// are in knownCase.money.test.ts.)
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { filterCdrRecordsTimed, freshCdrFilterState, runToEnd, type CdrRecord } from '../cdr';
import { computeCdrAnalytics, deviceTotals, type CdrDerivedAnalytics } from '../cdr/cdrAnalytics';
import { deletableCount, duplicateScanSteps } from '../cdr/duplicates';
import { buildVoipGraphData, computeVoipDashboardStats } from '../chat_voip';
import { networkStats } from '../chat_voip/whatsAppAnalysis';
import { addUsers, appRows, domainRows, uniqueUsers } from '../ipdr/ipdrAnalyses';
import { ipProfile, ipRecords } from '../ipdr/ipdrProfiles';
import { buildTowerIndex, detectSameNumberABParty, enrichLacRecord, LAC_SAME_NUMBER_FIELDS, lookupTower } from '../location';
import { findCoLocationEvents, type CoLocationEvent } from '../location/coLocation';
import { findCoLocationOnWorker } from '../location/lacAnalysisOnWorker';
import { anomalyReadyLine, buildEntityList } from '../tools/anomalyReview';
import { callRelaysThrough, caseEventsOf } from '../records/caseModel';
import { CDR_SAME_NUMBER_FIELDS } from '../tools/cdrSameNumber';
import { buildKnownCase, MEET, type KnownCase } from './testing/knownCase';
import { loadKnownCase, type LoadedKnownCase } from './testing/loadKnownCase';

let c: KnownCase;
let loaded: LoadedKnownCase;
let cdr: { records: readonly CdrRecord[]; times: Float64Array };
let analytics: CdrDerivedAnalytics;
const index = () => buildTowerIndex(c.towers);

beforeAll(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  c = buildKnownCase(1);
  loaded = await loadKnownCase(c);
  const ix = index();
  const lookup = (lac: unknown, ci: unknown) => lookupTower(ix, lac, ci);
  const state = { ...freshCdrFilterState(), selectedFileIds: loaded.cdrFiles.map((f) => f.id) };
  cdr = filterCdrRecordsTimed(loaded.cdrFiles, state, lookup, c.towers.length);
  analytics = computeCdrAnalytics({ ...cdr, filesToAnalyze: loaded.cdrFiles, lookup, towerCount: c.towers.length });
}, 60_000);

describe('the known case', () => {
  it('loads every file through its importer', () => {
    expect(loaded.loadedFiles).toBe(c.answers.files);
    expect(Object.fromEntries(loaded.cdrFiles.map((f) => [f.name, f.records.length]))).toEqual(c.answers.cdr.recordsPerFile);
    expect(cdr.records).toHaveLength(c.answers.cdr.records);
    expect([loaded.lac.length, loaded.sms.length, loaded.ipdr.length, loaded.voip.length, loaded.whatsapp.length])
      .toEqual([c.answers.lac.records, c.answers.sms.records, c.answers.ipdr.records, c.answers.voip.calls, c.answers.whatsapp.messages]);
  });

  it('finds the repeated row and nothing else', () => {
    const groups = runToEnd(duplicateScanSteps(cdr.records, cdr.times));
    expect([groups.length, deletableCount(groups)]).toEqual([c.answers.cdr.duplicateGroups, c.answers.cdr.duplicateRows]);
  });

  it('gives Device Analysis and Anomaly Detection the same handsets and SIMs', () => {
    const a = c.answers.cdr;
    const devices = analytics.deviceAnalyticsData;
    const sims = analytics.simCardAnalytics;
    expect(devices.map((d) => d.imei).sort()).toEqual(a.devices);
    expect(sims.map((s) => s.simIdentifier).sort()).toEqual(a.sims);
    const moved = sims.filter((s) => s.associatedImeis.length > 1);
    expect(moved.map((s) => [s.simIdentifier, s.associatedImeis.map((i) => i.imei).sort()])).toEqual([[a.movedSim.imsi, a.movedSim.handsets]]);
    expect(moved[0].imeiChangeHistory[0].timestamp.getTime()).toBe(a.movedSim.changedAt.getTime());
    expect(devices.filter((d) => d.associatedSims.length > 1)).toHaveLength(a.handsetsWithSeveralSims);
    // The view's counters: the moved SIM is one SIM, whichever handsets carried it.
    const totals = deviceTotals(devices);
    expect([totals.devices, totals.sims]).toEqual([a.devices.length, a.sims.length]);
    expect(totals.contacts).toBe(new Set(devices.flatMap((d) => d.contactedParties.map((p) => p.partyNumber))).size);
    // The average divides the same distinct SIMs by the handsets.
    expect(totals.simsPerDevice).toBeCloseTo(a.sims.length / a.devices.length);
    const entities = buildEntityList(analytics.behavioralFingerprints, devices, sims);
    expect(anomalyReadyLine(entities, devices, sims)).toMatch(
      new RegExp(`, ${a.handsetsWithSeveralSims} handsets with several SIMs, ${a.simsInSeveralHandsets} SIM in several handsets$`),
    );
    // What the review is sent matches what it says it reviews.
    expect(entities.filter((e) => e.entityType === 'SIM')).toHaveLength(a.simsInSeveralHandsets);
    expect(entities.filter((e) => e.entityType === 'IMEI')).toHaveLength(a.handsetsWithSeveralSims);
  });

  it('finds the call chain, call by call', () => {
    const day = c.answers.cdr.chain[0].at;
    const sameDay = (t: Date) => t.toDateString() === day.toDateString() && t.getHours() === day.getHours();
    const found = analytics.conversationChainAnalytics.filter((ch) => sameDay(ch.startTime))
      .map((ch) => ({ participants: [...ch.participants].sort(), start: ch.startTime, records: ch.calls.length }))
      .sort((a, b) => a.start.getTime() - b.start.getTime());
    expect(found).toEqual(c.answers.cdr.chainConversations);
    // The relay: P1 calls P2, P2 then P3, P3 then P4, each call once though two files hold it.
    const relays = callRelaysThrough(caseEventsOf('cdr', cdr.records), c.answers.cdr.relay[1]);
    expect(relays.map((r) => [r.numbers, r.calls.length])).toEqual([[c.answers.cdr.relay, 3]]);
    // Every call of the chain is in the caller's file as an outgoing call.
    for (const k of c.answers.cdr.chain) {
      expect(cdr.records.some((r) => r.APARTY === k.caller && r.BPARTY === k.receiver && r.USAGE_TYPE === 'MOC'
        && Math.abs(cdr.times[cdr.records.indexOf(r)] - k.at.getTime()) < 60_000)).toBe(true);
    }
  });

  it('places the trip on its towers', () => {
    const trip = c.answers.cdr.trip;
    const afternoon = analytics.locationTimelineData.filter((e) => e.aparty === trip.number
      && e.timestamp.getTime() >= new Date(`${trip.day}T12:00:00`).getTime() && e.timestamp.getTime() < new Date(`${trip.day}T23:59:59`).getTime());
    expect([...new Set(afternoon.map((e) => e.locationId))].sort()).toEqual(trip.towerIds);
    expect(afternoon.every((e) => e.latitude !== undefined && e.latitude < 23)).toBe(true);
  });

  it('finds the two numbers on both sides at the meeting cell, in the CDRs and in the cell dump', () => {
    const cdrEntries = detectSameNumberABParty(cdr.records, { ...CDR_SAME_NUMBER_FIELDS, placeValues: [MEET.lac, MEET.ci] });
    expect(cdrEntries.map((e) => e.number).sort()).toEqual(c.answers.cdr.sameNumberAtMeetCell);
    const ix = index();
    const lac = loaded.lac.map((r) => enrichLacRecord(r, ix));
    const lacEntries = detectSameNumberABParty(lac, { ...LAC_SAME_NUMBER_FIELDS, placeValues: [MEET.lac, MEET.ci] });
    expect(lacEntries.map((e) => e.number).sort()).toEqual(c.answers.lac.sameNumber);
  });

  it('finds the co-location of the pair, with the tower database\'s address', async () => {
    const want = c.answers.lac.coLocation;
    const ix = index();
    const events = await findCoLocationEvents(loaded.lac, { windowSeconds: 300, minCluster: 2 }, undefined, (lac, cell) => lookupTower(ix, lac, cell)?.address);
    expect(events.length).toBeGreaterThan(0);
    expect(events.every((e) => e.towerId === want.towerId && e.involvedMsisdns.join() === want.numbers.join() && e.address === want.address)).toBe(true);
    // The view's search on the analysis worker's columns finds the very same events.
    const table = await findCoLocationOnWorker(loaded.lac, { windowSeconds: 300, minCluster: 2 }, (lac, cell) => lookupTower(ix, lac, cell)?.address);
    const plain = (e: CoLocationEvent) => ({ ...e, involvedMsisdns: e.involvedMsisdns, address: e.address, records: e.records.map((r) => r.id) });
    expect(table.all().map(plain)).toEqual(events.map(plain));
  });

  it('counts the same IPDR users in every view', () => {
    const r = loaded.ipdr;
    const want = c.answers.ipdr.uniqueUsers;
    const grid = new Set<string>();
    for (const x of r) addUsers(grid, x);
    const domains = new Set(domainRows(r).flatMap((d) => [...d.users]));
    const apps = new Set(appRows(r).flatMap((a) => [...a.users]));
    const shared = '157.240.1.35';
    expect([grid.size, uniqueUsers(r), domains.size, apps.size, ipProfile(shared, ipRecords(r, shared, 'both')).uniqueUsers]).toEqual([want, want, want, want, want]);
  });

  it('keeps VoIP missed calls as a status without a destination', () => {
    const v = c.answers.voip;
    expect(loaded.voip.filter((x) => x.status === 'Missed call')).toHaveLength(v.missed);
    const stats = computeVoipDashboardStats(loaded.voip);
    expect([stats.totalCalls, stats.uniqueDestinationNumbers]).toEqual([v.calls, v.destinations]);
    expect(buildVoipGraphData(loaded.voip).nodes).toHaveLength(v.graphNodes);
  });

  it('connects both people of the WhatsApp chat', () => {
    const s = networkStats(loaded.whatsapp);
    expect([s.participants.length, s.isolated.length]).toEqual([c.answers.whatsapp.participants, c.answers.whatsapp.isolated]);
  });
});

describe('the known case at x100', () => {
  it('keeps its planted answers under a hundred times the background', () => {
    const big = buildKnownCase(100);
    expect(big.answers.cdr.records).toBeGreaterThan(80 * c.answers.cdr.records);
    expect(big.answers.money.chain).toEqual(c.answers.money.chain);
    expect(big.answers.files).toBe(c.answers.files);
  });
});
