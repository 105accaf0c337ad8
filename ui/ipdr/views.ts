import type { ViewLoaders } from '../shell/viewTypes';

// Views of the IPDR subsystem; the tab and its data grid share one view.
const workspace = () => import('./IpdrDataView').then((m) => m.IpdrAnalysisWorkspace);
const behavior = () => import('./IpdrBehaviorViews');
export const views: ViewLoaders = {
  ipdrAnalysis: workspace,
  ipdrDataView: workspace,
  ipdrBrowsingBehavior: () => behavior().then((m) => m.IpdrBrowsingBehavior),
  ipdrDomainAnalysis: () => behavior().then((m) => m.IpdrDomainAnalysis),
  ipdrAppUsage: () => behavior().then((m) => m.IpdrApplicationUsage),
  ipdrSocialMediaAnalysis: () => behavior().then((m) => m.IpdrSocialMediaAnalysis),
};
