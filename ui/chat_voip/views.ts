import type { ViewLoaders } from '../base/viewTypes';

// WhatsApp, VoIP and voice views; each WhatsApp view loads in its own chunk
// (with the shared kit in one of its own), the VoIP family in one.
const voip = () => import('./VoipViews');

export const views: ViewLoaders = {
  whatsappLanding: () => import('./WhatsAppHome').then((m) => m.WhatsAppHome),
  whatsappDataView: () => import('./WhatsAppDataGrid').then((m) => m.WhatsAppDataGrid),
  whatsappConversation: () => import('./WhatsAppConversationAnalysis').then((m) => m.WhatsAppConversationAnalysis),
  whatsappNetwork: () => import('./WhatsAppContactNetwork').then((m) => m.WhatsAppContactNetwork),
  whatsappGraph: () => import('./WhatsAppLinkGraph').then((m) => m.WhatsAppLinkGraph),
  whatsappMedia: () => import('./WhatsAppMediaAnalysis').then((m) => m.WhatsAppMediaAnalysis),
  whatsappAI: () => import('./WhatsAppInsights').then((m) => m.WhatsAppInsights),
  whatsappTimeline: () => import('./WhatsAppTimeline').then((m) => m.WhatsAppTimeline),
  whatsappExport: () => import('./WhatsAppExport').then((m) => m.WhatsAppExport),
  whatsappForensics: () => import('./WhatsAppAnomalies').then((m) => m.WhatsAppAnomalies),
  ipNumberAnalysis: () => voip().then((m) => m.VoipDataGrid),
  voipDataGrid: () => voip().then((m) => m.VoipDataGrid),
  voipDashboard: () => voip().then((m) => m.VoipDashboard),
  voipGraph: () => voip().then((m) => m.VoipCallGraph),
  voipIpProfiler: () => voip().then((m) => m.VoipIpProfiler),
  voipAppId: () => voip().then((m) => m.VoipAppIdentification),
  voiceAnalysis: () => import('./VoiceAnalysisView').then((m) => m.VoiceAnalysis),
};
