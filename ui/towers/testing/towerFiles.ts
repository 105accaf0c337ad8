// The embedded tower files for tests that mount the whole store stack: an
// answer for mockFetch (base/testing/fetchGuard) that serves a manifest and
// the given files under any ".../tower-database/" address, so the automatic
// tower load finds towers without a network.

/** Two towers in one file, in the columns the demo files use. */
export const SMALL_TOWER_FILES: Readonly<Record<string, readonly object[]>> = {
  'fixture-towers.json': [
    { LAC: '131', CI: '20491', LATITUDE: '23.7500', LONGITUDE: '90.4100', ADDRESS: 'Motijheel, Dhaka' },
    { LAC: '9', CI: '100', LATITUDE: '22.3300', LONGITUDE: '91.8100', ADDRESS: 'Agrabad, Chattogram' },
  ],
};

const FOLDER = '/tower-database/';

/** Answers the tower files from `files` (name -> rows); undefined, so unanswered, for any other address. */
export function towerFilesAnswer(files: Readonly<Record<string, readonly object[]>> = SMALL_TOWER_FILES): (url: string) => Response | undefined {
  return (url) => {
    const at = url.lastIndexOf(FOLDER);
    if (at < 0) return undefined;
    const name = decodeURIComponent(url.slice(at + FOLDER.length));
    if (name === 'manifest.json') return new Response(JSON.stringify({ files: Object.keys(files) }));
    const rows = files[name];
    return rows ? new Response(JSON.stringify(rows)) : new Response('', { status: 404 });
  };
}
