import type { ViewLoaders } from '../base/viewTypes';

// WhatsApp, VoIP and voice views; each family loads in its own chunk.
const wa = () => import('./WhatsAppViews');
const voip = () => import('./VoipViews');

export const views: ViewLoaders = {
  whatsappLanding: () => wa().then((m) => m.WhatsAppHome),
  whatsappDataView: () => wa().then((m) => m.WhatsAppDataGrid),
  whatsappConversation: () => wa().then((m) => m.WhatsAppConversationAnalysis),
  whatsappNetwork: () => wa().then((m) => m.WhatsAppContactNetwork),
  whatsappGraph: () => wa().then((m) => m.WhatsAppLinkGraph),
  whatsappMedia: () => wa().then((m) => m.WhatsAppMediaAnalysis),
  whatsappAI: () => wa().then((m) => m.WhatsAppInsights),
  whatsappTimeline: () => wa().then((m) => m.WhatsAppTimeline),
  whatsappExport: () => wa().then((m) => m.WhatsAppExport),
  whatsappForensics: () => wa().then((m) => m.WhatsAppAnomalies),
  ipNumberAnalysis: () => voip().then((m) => m.VoipDataGrid),
  voipDataGrid: () => voip().then((m) => m.VoipDataGrid),
  voipDashboard: () => voip().then((m) => m.VoipDashboard),
  voipGraph: () => voip().then((m) => m.VoipCallGraph),
  voipIpProfiler: () => voip().then((m) => m.VoipIpProfiler),
  voipAppId: () => voip().then((m) => m.VoipAppIdentification),
  voiceAnalysis: () => import('./VoiceAnalysisView').then((m) => m.VoiceAnalysis),
};
