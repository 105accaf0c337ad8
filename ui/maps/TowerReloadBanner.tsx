// Shown by a map view while the tower database is empty: loads the embedded
// tower files again.
import { useEffect, useRef, useState } from 'react';
import { loadTowerDatabaseInBackground } from '../towers/towerLoadClient';
import { useTowerList } from '../towers/TowerListContext';

export function TowerReloadBanner() {
  const { towerDatabase, loadTowerDatabase } = useTowerList();
  const [busy, setBusy] = useState(false);
  // A reload ends with the banner: leaving the view aborts it, and it reports nothing.
  const lifetime = useRef<AbortController | null>(null);
  useEffect(() => {
    const controller = new AbortController();
    lifetime.current = controller;
    return () => controller.abort();
  }, []);
  if (towerDatabase.length > 0) return null;
  const reload = async () => {
    const signal = lifetime.current?.signal;
    if (!signal || signal.aborted) return;
    setBusy(true);
    try {
      const loaded = await loadTowerDatabaseInBackground({ signal });
      const { towers, index } = Array.isArray(loaded) ? { towers: loaded, index: undefined } : loaded;
      if (towers.length > 0) loadTowerDatabase(towers, index);
    } catch (e) {
      if (!signal.aborted) console.error('Tower database reload failed:', e);
    } finally {
      if (!signal.aborted) setBusy(false);
    }
  };
  return (
    <div className="kmap-banner" role="status" data-tower-banner="">
      <span>
        <strong>Tower Database লোড হয়নি।</strong> <code>public/tower-database/</code>
        {' ফোল্ডারে JSON ফাইল রাখুন। manifest.json চেক করুন।'}
      </span>
      <button type="button" className="btn btn-small" disabled={busy} onClick={() => void reload()}>
        {busy ? 'লোড হচ্ছে...' : 'আবার লোড করুন'}
      </button>
    </div>
  );
}
