import type { UploadPanelLoaders } from '../shell/viewTypes';

// Upload panels of the sidebar, one loader per slot; each panel is its own chunk.
export const uploadPanels: UploadPanelLoaders = {
  cdr: () => import('./CdrUploadPanel').then((m) => m.CdrUploadPanel),
};
