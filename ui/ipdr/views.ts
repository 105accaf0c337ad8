import type { ViewLoaders } from '../base/viewTypes';

// Views of the IPDR subsystem; the tab and its data grid share one view.
const workspace = () => import('./IpdrDataView').then((m) => m.IpdrAnalysisWorkspace);
export const views: ViewLoaders = {
  ipdrAnalysis: workspace,
  ipdrDataView: workspace,
  ipdrBrowsingBehavior: () => import('./IpdrBrowsingBehavior').then((m) => m.IpdrBrowsingBehavior),
  ipdrDomainAnalysis: () => import('./IpdrDomainAnalysis').then((m) => m.IpdrDomainAnalysis),
  ipdrAppUsage: () => import('./IpdrApplicationUsage').then((m) => m.IpdrApplicationUsage),
  ipdrSocialMediaAnalysis: () => import('./IpdrSocialMediaAnalysis').then((m) => m.IpdrSocialMediaAnalysis),
  ipdrUserActivity: () => import('./IpdrUserActivity').then((m) => m.IpdrUserActivity),
  ipdrIpProfiler: () => import('./IpdrIpProfiler').then((m) => m.IpdrIpProfiler),
  ipdrDeviceLinkage: () => import('./IpdrDeviceLinkage').then((m) => m.IpdrDeviceLinkage),
  ipdrGeminiInsights: () => import('./IpdrAiInsights').then((m) => m.IpdrAiInsights),
};
