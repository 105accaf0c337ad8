// Collects the views that the subsystems register. Each subsystem folder may
// have a small `views.ts` exporting `views`: a map from view id to a loader of
// its component. The loaders run on first use, so every view family stays in
// its own chunk until it is opened, or ahead of it: a button under the
// pointer or in focus fetches its view, and a subsystem may name views worth
// fetching once their ribbon tab shows (`viewsAhead`). A view whose code is
// there before it is first drawn is drawn at once, without the suspense
// fallback (whose reveal React holds back for 300 ms).
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import { allViewIds } from './viewRegistry';
import type { UploadPanelId, UploadPanelLoaders, UploadPanelProps, ViewLoader, ViewLoaders, ViewProps } from '../base/viewTypes';

const viewModules = import.meta.glob<{ views?: ViewLoaders; viewsAhead?: readonly string[] }>('../*/views.ts', { eager: true });
const panelModules = import.meta.glob<{ uploadPanels?: UploadPanelLoaders }>('../*/uploadPanels.ts', { eager: true });

function collect<T>(modules: Record<string, Record<string, unknown>>, exportName: string): Map<string, T> {
  const out = new Map<string, T>();
  for (const path of Object.keys(modules).sort()) {
    const map = modules[path][exportName] as Record<string, T> | undefined;
    if (!map) continue;
    for (const [id, loader] of Object.entries(map)) {
      if (out.has(id)) console.warn(`View ${id} is registered twice; ${path} wins`);
      out.set(id, loader);
    }
  }
  return out;
}

const viewLoaders = collect<ViewLoader>(viewModules, 'views');
const aheadIds = new Set(Object.values(viewModules).flatMap((m) => m.viewsAhead ?? []));
const panelLoaders = collect<() => Promise<ComponentType<UploadPanelProps>>>(panelModules, 'uploadPanels');

// Ids of the registry that have no view of their own: the WhatsApp tab id and
// the service groups other than the three operator groups.
export const idsWithoutView: ReadonlySet<string> = new Set([
  'whatsappAnalysis',
  'ipdrDataManagement', 'ipdrUserAnalysis', 'ipdrBehaviorAnalysis', 'ipdrAdvancedAnalysis',
  'lacDataManagement', 'lacCoLocationAnalysis', 'lacPatternAnalysis', 'lacBtsSearch', 'lacAdvancedAnalysis',
  'mfsOverview',
]);

export type ViewResolution =
  | { kind: 'view'; component: ComponentType<ViewProps>; key: string }
  | { kind: 'notBuilt' }
  | { kind: 'notFound' };

const lazyCache = new Map<ViewLoader, LazyExoticComponent<ComponentType<ViewProps>>>();
/** Components whose code was fetched ahead of their first drawing. */
const loaded = new Map<ViewLoader, ComponentType<ViewProps>>();
const fetching = new Map<ViewLoader, Promise<void>>();

function lazyOf<P>(loader: () => Promise<ComponentType<P>>, cache: Map<unknown, LazyExoticComponent<ComponentType<P>>>) {
  let c = cache.get(loader);
  if (!c) {
    c = lazy(() => loader().then((component) => ({ default: component })));
    cache.set(loader, c);
  }
  return c;
}

const knownIds = new Set(allViewIds);
const viewKeys = new Map<unknown, string>();

/**
 * Fetches a view's code ahead of its drawing (resolves once it is there, or
 * failed: the drawing then loads it as ever and shows the failure).
 */
export function fetchViewAhead(viewId: string): Promise<void> {
  const loader = viewLoaders.get(viewId);
  if (!loader || loaded.has(loader) || lazyCache.has(loader)) return Promise.resolve();
  let f = fetching.get(loader);
  if (!f) {
    f = loader().then((component) => { loaded.set(loader, component); }, () => { fetching.delete(loader); });
    fetching.set(loader, f);
  }
  return f;
}

/** Whether a subsystem named the view as worth fetching once its button shows. */
export function fetchedAhead(viewId: string): boolean {
  return aheadIds.has(viewId);
}

/** What the content area draws for a view id. */
export function resolveView(viewId: string): ViewResolution {
  const loader = viewLoaders.get(viewId);
  if (loader) {
    // One component per loader for good: a view once drawn lazily stays that component (a switch of type remounts it).
    const component = lazyCache.get(loader) ?? loaded.get(loader) ?? lazyOf(loader, lazyCache as Map<unknown, LazyExoticComponent<ComponentType<ViewProps>>>);
    // Ids that share one view keep it mounted when switching between them.
    let key = viewKeys.get(loader);
    if (!key) viewKeys.set(loader, (key = 'view-' + viewKeys.size));
    return { kind: 'view', component, key };
  }
  if (knownIds.has(viewId) && !idsWithoutView.has(viewId)) return { kind: 'notBuilt' };
  return { kind: 'notFound' };
}

const panelCache = new Map<unknown, LazyExoticComponent<ComponentType<UploadPanelProps>>>();

/** The upload panel registered for a sidebar slot, or null when none is built yet. */
export function resolveUploadPanel(id: UploadPanelId): LazyExoticComponent<ComponentType<UploadPanelProps>> | null {
  const loader = panelLoaders.get(id);
  return loader ? lazyOf(loader, panelCache) : null;
}

export function registeredViewIds(): string[] {
  return [...viewLoaders.keys()];
}
