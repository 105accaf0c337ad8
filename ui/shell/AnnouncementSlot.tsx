import { Suspense, lazy, type ComponentType } from 'react';
import { ErrorBoundary } from './ErrorBoundary';

// The announcement banner belongs to the online services
// (ui/online/AnnouncementBanner.tsx exporting `AnnouncementBanner`); the
// frame draws it above the tab bar when that module exists.
const modules = import.meta.glob<{ AnnouncementBanner?: ComponentType }>('../online/AnnouncementBanner.tsx');
const load = Object.values(modules)[0];
const Banner = load
  ? lazy(async () => {
      const m = await load();
      return { default: m.AnnouncementBanner ?? (() => null) };
    })
  : null;

export function AnnouncementSlot() {
  if (!Banner) return null;
  return (
    <ErrorBoundary fallback={null}>
      <Suspense fallback={null}>
        <Banner />
      </Suspense>
    </ErrorBoundary>
  );
}
