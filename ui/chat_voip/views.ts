import type { ViewLoaders } from '../base/viewTypes';

// WhatsApp, VoIP and voice views; the WhatsApp family loads in one chunk, each VoIP view in its own.
const wa = () => import('./WhatsAppViews');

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
  ipNumberAnalysis: () => import('./VoipDataGrid').then((m) => m.VoipDataGrid),
  voipDataGrid: () => import('./VoipDataGrid').then((m) => m.VoipDataGrid),
  voipDashboard: () => import('./VoipDashboard').then((m) => m.VoipDashboard),
  voipGraph: () => import('./VoipCallGraph').then((m) => m.VoipCallGraph),
  voipIpProfiler: () => import('./VoipIpProfiler').then((m) => m.VoipIpProfiler),
  voipAppId: () => import('./VoipAppIdentification').then((m) => m.VoipAppIdentification),
  voiceAnalysis: () => import('./VoiceAnalysisView').then((m) => m.VoiceAnalysis),
};
