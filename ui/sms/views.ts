import type { ViewLoaders } from '../base/viewTypes';

// Views of the SMS subsystem; the tab and its data grid share one view.
const workspace = () => import('./SmsDataView').then((m) => m.SmsDataView);
export const views: ViewLoaders = {
  smsAnalysis: workspace,
  smsDataView: workspace,
  smsDashboardView: () => import('./SmsDashboardView').then((m) => m.SmsDashboardView),
  smsTimelineView: () => import('./SmsTimelineView').then((m) => m.SmsTimelineView),
  smsRechargeView: () => import('./SmsRechargeView').then((m) => m.SmsRechargeView),
  smsContentSearch: () => import('./SmsContentSearchView').then((m) => m.SmsContentSearchView),
  smsContactLinks: () => import('./SmsContactLinksView').then((m) => m.SmsContactLinksView),
  smsAlertFlagging: () => import('./SmsAlertFlaggingView').then((m) => m.SmsAlertFlaggingView),
  smsSameNumberABParty: () => import('./SmsSameNumberView').then((m) => m.SmsSameNumberView),
};
