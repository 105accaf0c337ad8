import type { ViewLoaders } from '../base/viewTypes';

// Views of the IPDR subsystem; the tab and its data grid share one view.
const workspace = () => import('./IpdrDataView').then((m) => m.IpdrAnalysisWorkspace);
const behavior = () => import('./IpdrBehaviorViews');
const profiles = () => import('./IpdrProfileViews');
export const views: ViewLoaders = {
  ipdrAnalysis: workspace,
  ipdrDataView: workspace,
  ipdrBrowsingBehavior: () => behavior().then((m) => m.IpdrBrowsingBehavior),
  ipdrDomainAnalysis: () => behavior().then((m) => m.IpdrDomainAnalysis),
  ipdrAppUsage: () => behavior().then((m) => m.IpdrApplicationUsage),
  ipdrSocialMediaAnalysis: () => behavior().then((m) => m.IpdrSocialMediaAnalysis),
  ipdrUserActivity: () => profiles().then((m) => m.IpdrUserActivity),
  ipdrIpProfiler: () => profiles().then((m) => m.IpdrIpProfiler),
  ipdrDeviceLinkage: () => profiles().then((m) => m.IpdrDeviceLinkage),
  ipdrGeminiInsights: () => import('./IpdrAiInsights').then((m) => m.IpdrAiInsights),
};
