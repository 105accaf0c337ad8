import { it } from 'vitest';
import { loadSampleCase } from './testing/sampleCase';
import { callRelaysThrough, caseEventsOf } from '../records/caseModel';
it('probe', async () => {
  const s = await loadSampleCase();
  for (const n of ['8801911000777', '01711223344']) {
    const r = callRelaysThrough(caseEventsOf('cdr', s.cdr), n);
    console.log('RELAYS', n, r.length);
    for (const x of r.slice(0, 6)) console.log('RELAY', x.numbers.join(' -> '), new Date(x.start).toISOString(), x.calls.map((c) => new Date(c.time).toISOString().slice(11, 16)).join(' '));
  }
}, 60000);
