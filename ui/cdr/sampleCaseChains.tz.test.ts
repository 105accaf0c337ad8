// The sample case's call chain of 6 March as Conversation Chains finds it
// for a number searched in either spelling.
import { describe, expect, it } from 'vitest';
import { callRelaysThrough, caseEventsOf } from '../records/caseModel';
import { loadSampleCase } from '../suspects/testing/sampleCase';
import { participantMatches } from './ConversationChainsView';

describe('the sample case in Conversation Chains', () => {
  it.each(['8801911000777', '01911000777'])('finds the relay Rahim -> Karim -> Jamal -> %s', async (search) => {
    const { cdr } = await loadSampleCase();
    const relays = callRelaysThrough(caseEventsOf('cdr', cdr), search);
    expect(relays.map((r) => r.numbers)).toEqual([['01711223344', '01819556677', '01713667788', '01911000777']]);
    expect(relays[0].calls.map((c) => new Date(c.time).toTimeString().slice(0, 5))).toEqual(['10:02', '10:09', '10:17']);
  }, 60_000);

  it.each([
    ['8801911000777', '01911000777', true], ['01911000777', '8801911000777', true], ['8801911000777', '19110', true],
    ['8801911000777', '01911000778', false], ['Karim', 'kar', true],
  ])('participant %s matches the search %s: %s', (participant, search, want) => expect(participantMatches(participant, search)).toBe(want));
});
