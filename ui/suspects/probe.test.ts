import { it } from 'vitest';
import { loadSampleCase } from './testing/sampleCase';
it('probe', async () => {
  const s = await loadSampleCase();
  for (const f of s.cdrFiles) {
    const calls = f.records.filter((r) => /MOC|MTC/i.test(String(r.USAGE_TYPE)));
    const sms = f.records.filter((r) => /SMS/i.test(String(r.USAGE_TYPE)));
    console.log(f.name, f.sourceName, f.records.length, calls.length, sms.length, calls.reduce((t, r) => t + (parseInt(String(r.CALL_DURATION)) || 0), 0));
    console.log(JSON.stringify(f.records[0]));
  }
  console.log(JSON.stringify(s.sms[0]), s.sms.length);
  console.log(JSON.stringify(s.lac[0]), s.lac.length);
  console.log(JSON.stringify(s.bkash[0]), s.bkash.length);
  console.log(JSON.stringify(s.nagad[0]), s.nagad.length);
  const usage = new Map<string, number>();
  for (const r of s.cdr) usage.set(String(r.USAGE_TYPE), (usage.get(String(r.USAGE_TYPE)) ?? 0) + 1);
  console.log([...usage]);
  const lu = new Map<string, number>();
  for (const r of s.lac) lu.set(String(r.USAGE_TYPE), (lu.get(String(r.USAGE_TYPE)) ?? 0) + 1);
  console.log([...lu]);
  const ini = new Set(s.sms.map((r) => r.Initiator)), rec = new Set(s.sms.map((r) => r.Recipient));
  console.log(ini.size, rec.size, [...ini].slice(0, 5), [...rec].slice(0, 5));
  const parties = new Set<string>();
  for (const r of s.cdr) { parties.add(String(r.APARTY)); parties.add(String(r.BPARTY)); }
  console.log([...parties].slice(0, 40));
}, 60000);
