// Which summary rows (one domain, one application) the views' own filters
// keep: the name holds both texts, and the row's span lies inside the days.
import { describe, expect, it } from 'vitest';
import { EMPTY_LOCAL_FILTERS, summaryMatches, type LocalFilterState } from './ipdrTable';

const at = (d: number, h: number) => new Date(2026, 2, d, h).getTime();
const f = (patch: Partial<LocalFilterState>): LocalFilterState => ({ ...EMPTY_LOCAL_FILTERS, ...patch });

describe('summary rows under the local filters', () => {
  it.each([
    ['no filter', f({}), at(3, 9), at(5, 22), true],
    ['the search is a part of the name, any case', f({ search: ' FaceBook ' }), at(3, 9), at(5, 22), true],
    ['the second text is not in the name', f({ search: 'face', attribute: 'tube' }), at(3, 9), at(5, 22), false],
    ['first seen on the first day, late at night', f({ dateFrom: '2026-03-03' }), at(3, 23), at(5, 22), true],
    ['first seen the day before the first day', f({ dateFrom: '2026-03-04' }), at(3, 23), at(5, 22), false],
    ['last seen on the last day, late at night', f({ dateTo: '2026-03-05' }), at(3, 9), at(5, 23), true],
    ['last seen after the last day', f({ dateTo: '2026-03-04' }), at(3, 9), at(5, 1), false],
    ['no first time while a first day is set', f({ dateFrom: '2026-03-01' }), undefined, at(5, 1), false],
    ['no last time is fine while only a first day is set', f({ dateFrom: '2026-03-01' }), at(3, 9), undefined, true],
  ])('%s', (_name, filters, first, last, kept) => expect(summaryMatches('facebook.com', first, last, filters)).toBe(kept));
});
