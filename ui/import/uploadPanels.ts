import type { UploadPanelLoaders } from '../base/viewTypes';

// Upload panels of the sidebar, one loader per slot; each panel is its own chunk.
const sheetPanels = () => import('./SheetUploadPanel');
const otherPanels = () => import('./OtherSourceUploadPanels');
export const uploadPanels: UploadPanelLoaders = {
  cdr: () => import('./CdrUploadPanel').then((m) => m.CdrUploadPanel),
  ipdr: () => sheetPanels().then((m) => m.IpdrUploadPanel),
  // The LAC panel with the tower-list zone below it.
  lac: () => otherPanels().then((m) => m.LacUploadPanelWithTowerList),
  sms: () => sheetPanels().then((m) => m.SmsUploadPanel),
  voip: () => otherPanels().then((m) => m.VoipUploadPanel),
  nagad: () => otherPanels().then((m) => m.NagadUploadPanel),
  bkash: () => otherPanels().then((m) => m.BkashUploadPanel),
  roket: () => otherPanels().then((m) => m.RoketUploadPanel),
  whatsapp: () => otherPanels().then((m) => m.WhatsAppUploadPanel),
};
