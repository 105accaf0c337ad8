import type { UploadPanelLoaders } from '../shell/viewTypes';

// Upload panels of the sidebar, one loader per slot; each panel is its own chunk.
const sheetPanels = () => import('./SheetUploadPanel');
export const uploadPanels: UploadPanelLoaders = {
  cdr: () => import('./CdrUploadPanel').then((m) => m.CdrUploadPanel),
  ipdr: () => sheetPanels().then((m) => m.IpdrUploadPanel),
  lac: () => sheetPanels().then((m) => m.LacUploadPanel),
  sms: () => sheetPanels().then((m) => m.SmsUploadPanel),
};
