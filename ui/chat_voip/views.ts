import type { ViewLoaders } from '../base/viewTypes';

// WhatsApp, VoIP and voice views, each view in its own chunk (the WhatsApp
// views share their kit's chunk).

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
  ipNumberAnalysis: () => import('./VoipDataGrid').then((m) => m.VoipDataGrid),
  voipDataGrid: () => import('./VoipDataGrid').then((m) => m.VoipDataGrid),
  voipDashboard: () => import('./VoipDashboard').then((m) => m.VoipDashboard),
  voipGraph: () => import('./VoipCallGraph').then((m) => m.VoipCallGraph),
  voipIpProfiler: () => import('./VoipIpProfiler').then((m) => m.VoipIpProfiler),
  voipAppId: () => import('./VoipAppIdentification').then((m) => m.VoipAppIdentification),
  voiceAnalysis: () => import('./VoiceAnalysisView').then((m) => m.VoiceAnalysis),
};
