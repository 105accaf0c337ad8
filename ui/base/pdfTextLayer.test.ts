import { describe, expect, it } from 'vitest';
import { scriptRuns } from './pdfTextLayer';

describe('scriptRuns', () => {
  it.each([
    ['Assigned Officer: রাশেদ হাসান', [['Assigned Officer: ', false], ['রাশেদ হাসান', true]]],
    ['House 12, মিরপুর রোড (Ward 5)।', [['House 12, ', false], ['মিরপুর রোড ', true], ['(Ward 5)', false], ['।', true]]],
    ['  কর্মকর্তা ok', [['  কর্মকর্তা ', true], ['ok', false]]],
    ['ক্ষ\u200dতি', [['ক্ষ\u200dতি', true]]],
  ] as const)('cuts %j where the script changes, blanks with the run before them', (line, runs) => {
    const got = scriptRuns(line);
    expect(got.map((r) => [r.text, r.bengali])).toEqual(runs);
    // Runs cover the line in order.
    expect(got.map((r) => r.text).join('')).toBe(line);
    for (const r of got) expect(line.slice(r.start, r.start + r.text.length)).toBe(r.text);
  });
});
