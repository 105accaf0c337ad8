// Collects the views that the subsystems register. Each subsystem folder may
// have a small `views.ts` exporting `views`: a map from view id to a loader of
// its component. The loaders run on first use, so every view family stays in
// its own chunk until it is opened.
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import { allViewIds } from './viewRegistry';
import type { UploadPanelId, UploadPanelLoaders, UploadPanelProps, ViewLoader, ViewLoaders, ViewProps } from '../base/viewTypes';

const viewModules = import.meta.glob<{ views?: ViewLoaders }>('../*/views.ts', { eager: true });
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
  | { kind: 'view'; component: LazyExoticComponent<ComponentType<ViewProps>>; key: string }
  | { kind: 'notBuilt' }
  | { kind: 'notFound' };

const lazyCache = new Map<ViewLoader, LazyExoticComponent<ComponentType<ViewProps>>>();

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

/** What the content area draws for a view id. */
export function resolveView(viewId: string): ViewResolution {
  const loader = viewLoaders.get(viewId);
  if (loader) {
    const component = lazyOf(loader, lazyCache as Map<unknown, LazyExoticComponent<ComponentType<ViewProps>>>);
    // Ids that share one view keep it mounted when switching between them.
    let key = viewKeys.get(component);
    if (!key) viewKeys.set(component, (key = 'view-' + viewKeys.size));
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
