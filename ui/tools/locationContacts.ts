// Contacts of a target after it moved away from its home tower: the home
// tower, the towers used only after the last home activity, and for a chosen
// tower the split of the contacts there into new and maintained ones.
import { parseDate } from '../base/dateUtils';
import { fieldReader, rowReader, type CdrRecord, type Steps } from '../cdr';

export interface TopTower {
  towerId: string;
  count: number;
  address: string;
}

export interface SuggestedLocation {
  towerId: string;
  address: string;
  firstSeen: number;
  recordCount: number;
}

export interface LocationContact {
  contactNumber: string;
  callCountInNewLocation: number;
  totalDurationInNewLocation: number;
  associatedNewLocationTowers: string[];
  firstCallTimestampInNewLocation: number | null;
  lastCallTimestampInNewLocation: number | null;
}

export interface LocationContactAnalysis {
  targetAParty: string;
  homeTowersIdentified: string[];
  homeContactsIdentified: Set<string>;
  newLocationTowersActive: string[];
  newContactsMade: LocationContact[];
  maintainedHomeContacts: LocationContact[];
}

export const CONTACT_CHUNK = 5_000;
const text = (v: unknown) => (v === undefined || v === null ? '' : String(v));
const towerOf = (r: CdrRecord) => (r.LACSTARTA && r.CISTARTA ? `${r.LACSTARTA}-${r.CISTARTA}` : '');
/** Epoch ms of the record's time; 0 when it does not parse. */
const timeOf = (r: CdrRecord) => parseDate(r.START_DTTIME)?.getTime() ?? 0;

/** The n busiest towers; the address is the first that is not "n/a". Ties keep first-seen order. */
export function getTopTowers(records: readonly CdrRecord[], n = 1): TopTower[] {
  const towers = new Map<string, TopTower>();
  for (const r of records) {
    const id = towerOf(r);
    if (!id) continue;
    let t = towers.get(id);
    if (!t) towers.set(id, (t = { towerId: id, count: 0, address: 'N/A' }));
    t.count++;
    const address = text(r.ADDRESS);
    if (t.address === 'N/A' && address && address.toLowerCase() !== 'n/a') t.address = address;
  }
  return [...towers.values()].sort((a, b) => b.count - a.count).slice(0, n);
}

export type SuggestionResult = { ok: true; suggestions: SuggestedLocation[] } | { ok: false; error: string };

/** The towers the target used only after its last activity at its home tower, by record count. */
/** The target's records as the A party, picked by the A-party column: only theirs are made of a placed list. */
function targetRecords(records: readonly CdrRecord[], target: string): CdrRecord[] {
  const aParty = fieldReader(records, 'APARTY');
  const row = rowReader(records);
  const out: CdrRecord[] = [];
  for (let i = 0; i < records.length; i++) if (aParty(i) === target) out.push(row(i));
  return out;
}

export function suggestNewLocations(records: readonly CdrRecord[], target: string): SuggestionResult {
  const mine = targetRecords(records, target).filter((r) => towerOf(r));
  if (mine.length === 0) return { ok: false, error: 'No location data found for this target.' };
  const [home] = getTopTowers(mine, 1);
  if (!home) return { ok: false, error: 'Could not determine a primary home location for this target.' };
  let lastHome = 0;
  for (const r of mine) if (towerOf(r) === home.towerId) lastHome = Math.max(lastHome, timeOf(r));
  const groups = new Map<string, SuggestedLocation>();
  for (const r of mine) {
    const id = towerOf(r);
    if (id === home.towerId) continue;
    const t = timeOf(r);
    if (t <= lastHome) continue;
    const g = groups.get(id);
    if (!g) groups.set(id, { towerId: id, address: text(r.ADDRESS), firstSeen: t, recordCount: 1 });
    else {
      g.recordCount++;
      if (t < g.firstSeen) g.firstSeen = t;
    }
  }
  return { ok: true, suggestions: [...groups.values()].sort((a, b) => b.recordCount - a.recordCount) };
}

/** "2024-03-11" as midnight UTC; a date-time as written (local); NaN when it is neither. */
export function readAfterDay(value: string): number {
  const v = value.trim();
  const day = /^(\d{4})-(\d{2})-(\d{2})$/.exec(v);
  if (day) return Date.UTC(Number(day[1]), Number(day[2]) - 1, Number(day[3]));
  return parseDate(v)?.getTime() ?? NaN;
}

/**
 * The split at tower T, as steps of one chunk each. Home = the records before
 * T's first sighting; the contacts at T from then on are maintained when the
 * target reached them at home, else new (and, with `afterDay`, only those
 * first reached at T on or after that day).
 */
export function* locationContactSteps(
  records: readonly CdrRecord[], target: string, location: SuggestedLocation, afterDay = '',
  onProgress?: (current: number, total: number) => void,
): Steps<LocationContactAnalysis> {
  const all = targetRecords(records, target);
  const times = all.map(timeOf);
  const before: number[] = [];
  const after: number[] = [];
  for (let i = 0; i < all.length; i++) {
    if (times[i] < location.firstSeen) before.push(i);
    else if (towerOf(all[i]) === location.towerId) after.push(i);
  }
  const total = before.length + after.length;
  let done = 0;
  const step = () => {
    done++;
    if (done % CONTACT_CHUNK === 0) {
      onProgress?.(done, total);
      return true;
    }
    return false;
  };
  const homeContacts = new Set<string>();
  const beforeRecords: CdrRecord[] = [];
  for (const i of before) {
    const r = all[i];
    beforeRecords.push(r);
    if (r.BPARTY) homeContacts.add(r.BPARTY);
    if (step()) yield done / total;
  }
  const homeTowers = getTopTowers(beforeRecords, 3).map((t) => t.towerId);
  const contacts = new Map<string, LocationContact>();
  for (const i of after) {
    const r = all[i];
    if (r.BPARTY) {
      let c = contacts.get(r.BPARTY);
      if (!c) {
        c = {
          contactNumber: r.BPARTY, callCountInNewLocation: 0, totalDurationInNewLocation: 0, associatedNewLocationTowers: [],
          firstCallTimestampInNewLocation: null, lastCallTimestampInNewLocation: null,
        };
        contacts.set(r.BPARTY, c);
      }
      c.callCountInNewLocation++;
      const d = parseInt(text(r.CALL_DURATION).trim(), 10);
      c.totalDurationInNewLocation += Number.isNaN(d) ? 0 : d;
      if (!c.associatedNewLocationTowers.includes(location.towerId)) c.associatedNewLocationTowers.push(location.towerId);
      const t = parseDate(r.START_DTTIME)?.getTime();
      if (t !== undefined) {
        if (c.firstCallTimestampInNewLocation === null || t < c.firstCallTimestampInNewLocation) c.firstCallTimestampInNewLocation = t;
        if (c.lastCallTimestampInNewLocation === null || t > c.lastCallTimestampInNewLocation) c.lastCallTimestampInNewLocation = t;
      }
    }
    if (step()) yield done / total;
  }
  const since = afterDay.trim() ? readAfterDay(afterDay) : NaN;
  const fresh: LocationContact[] = [];
  const kept: LocationContact[] = [];
  for (const c of contacts.values()) {
    if (homeContacts.has(c.contactNumber)) kept.push(c);
    else if (Number.isNaN(since) || (c.firstCallTimestampInNewLocation !== null && c.firstCallTimestampInNewLocation >= since)) fresh.push(c);
  }
  const byCalls = (a: LocationContact, b: LocationContact) => b.callCountInNewLocation - a.callCountInNewLocation;
  return {
    targetAParty: target, homeTowersIdentified: homeTowers.length ? homeTowers : ['N/A'], homeContactsIdentified: homeContacts,
    newLocationTowersActive: [location.towerId], newContactsMade: fresh.sort(byCalls), maintainedHomeContacts: kept.sort(byCalls),
  };
}

export function buildLocationContactSummaryPrompt(a: LocationContactAnalysis): string {
  return [
    "You are an intelligence analyst. Give a brief summary of a target's contact-pattern changes after moving to a new location.",
    '',
    `Target MSISDN: ${a.targetAParty}`,
    `Home Location Towers: ${a.homeTowersIdentified.join(', ')}`,
    `New Location Tower: ${a.newLocationTowersActive.join(', ')}`,
    `New Contacts Made: ${a.newContactsMade.length}`,
    `Top New Contact (by interaction count): ${a.newContactsMade[0]?.contactNumber ?? 'N/A'}`,
    `Maintained Contacts from Home Location: ${a.maintainedHomeContacts.length}`,
    `Top Maintained Contact (by interaction count): ${a.maintainedHomeContacts[0]?.contactNumber ?? 'N/A'}`,
    '',
    'Summarise the key behavioural change in 1-2 sentences. For example: "After relocating, the target established 5 new contacts while keeping in touch with 2 home contacts, suggesting a new network forming at the new location." or "The target kept almost all home contacts and made few new ones, suggesting a temporary visit." Be concise and analytical.',
  ].join('\n');
}

export const LOCATION_CONTACT_CSV_HEADERS = ['CONTACT NUMBER', 'CALL COUNT (NEW LOC)', 'TOTAL DURATION (NEW LOC, S)', 'FIRST CALL (NEW LOC)', 'LAST CALL (NEW LOC)'];
