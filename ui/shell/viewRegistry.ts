// The registry of every screen of the workbench. There is no URL routing:
// the frame keeps a main tab id and a content view id, and everything that
// navigates sets one or both. Pure data and functions; no React here.

export interface ViewDefinition {
  id: string;
  title: string;
  /** Icon name, drawn by the frame (see viewIcons.tsx). */
  icon: string;
  category: string;
  isMainTab: boolean;
  parentViewId?: string;
  isServiceGroup?: boolean;
}

const tab = (id: string, title: string, category: string, icon: string): ViewDefinition => ({
  id, title, icon, category, isMainTab: true,
});
const child = (parentViewId: string, category: string) =>
  (id: string, title: string, icon = 'file'): ViewDefinition => ({
    id, title, icon, category, isMainTab: false, parentViewId,
  });
const group = (parentViewId: string, category: string) =>
  (id: string, title: string, icon = 'folder'): ViewDefinition => ({
    id, title, icon, category, isMainTab: false, parentViewId, isServiceGroup: true,
  });

const cdr = child('data', 'cdr');
const ipdrGroup = group('ipdrAnalysis', 'ipdr');
const lacGroup = group('lacAnalysis', 'lac');
const sms = child('smsAnalysis', 'sms');
const wa = child('whatsappAnalysis', 'whatsapp');
const voip = child('ipNumberAnalysis', 'voip');
const mfsGroup = group('mobileFinanceAnalysis', 'mfs');

export const viewRegistry: readonly ViewDefinition[] = [
  // main tabs, in tab order
  tab('dashboard', 'Dashboard', 'dashboard', 'dashboard'),
  tab('data', 'CDR Analysis', 'cdr', 'phone'),
  tab('ipdrAnalysis', 'IPDR Analysis', 'ipdr', 'globe'),
  tab('lacAnalysis', 'LAC & Cell Analysis', 'lac', 'radio'),
  tab('smsAnalysis', 'SMS Analysis', 'sms', 'message'),
  tab('ipNumberAnalysis', 'IP Number Analysis', 'voip', 'network'),
  tab('mobileFinanceAnalysis', 'Mobile Finance Analysis', 'mfs', 'wallet'),
  tab('whatsappAnalysis', 'WhatsApp Analysis', 'whatsapp', 'chat'),

  // CDR
  cdr('data', 'CDR Data Grid', 'table'),
  cdr('summary', 'CDR Summary', 'chart'),
  cdr('graph', 'Graph Analysis', 'graph'),
  cdr('suspectProfiling', 'Suspect Profiling', 'user'),
  cdr('activityRanking', 'Activity Ranking', 'ranking'),
  cdr('behavioralMatching', 'Behavioral Matching', 'users'),
  cdr('anomalyDetection', 'Anomaly Detection (AI)', 'ai'),
  cdr('locationContactAnalysis', 'Location Contact', 'pin'),
  cdr('towerActivity', 'Tower Activity', 'radio'),
  cdr('deviceAnalysis', 'Device Analysis', 'device'),
  cdr('deviceSwaps', 'Device Swaps', 'swap'),
  cdr('interMatch', 'Inter-CDR Links', 'link'),
  cdr('cdrSameNumberABParty', 'Same Number A/B Party', 'copy'),
  cdr('conversationChains', 'Conversation Chains', 'chat'),
  cdr('locationTimeline', 'Location Timeline', 'timeline'),
  cdr('cdrMovementMap', 'Movement Map', 'map'),
  cdr('advancedTimeline', 'Advanced Timeline', 'timeline'),
  cdr('advancedQueryBuilder', 'Query Builder', 'filter'),
  cdr('communicationPatternAnalyzer', 'Pattern Analyzer', 'activity'),
  cdr('dataQualityChecker', 'Data Quality', 'check'),
  cdr('batchExportManager', 'Batch Export', 'download'),
  cdr('duplicateRemoval', 'Duplicate Removal', 'copy'),

  // IPDR, by service group
  ipdrGroup('ipdrDataManagement', 'Data Management', 'database'),
  child('ipdrDataManagement', 'ipdr')('ipdrDataView', 'IPDR Data Grid', 'table'),
  ipdrGroup('ipdrUserAnalysis', 'User Analysis', 'users'),
  child('ipdrUserAnalysis', 'ipdr')('ipdrUserActivity', 'User Activity', 'activity'),
  child('ipdrUserAnalysis', 'ipdr')('ipdrIpProfiler', 'IP Profiler', 'search'),
  child('ipdrUserAnalysis', 'ipdr')('ipdrDeviceLinkage', 'Device Linkage', 'device'),
  ipdrGroup('ipdrBehaviorAnalysis', 'Behavior Analysis', 'activity'),
  child('ipdrBehaviorAnalysis', 'ipdr')('ipdrBrowsingBehavior', 'Browsing Behavior', 'globe'),
  child('ipdrBehaviorAnalysis', 'ipdr')('ipdrAppUsage', 'Application Usage', 'apps'),
  child('ipdrBehaviorAnalysis', 'ipdr')('ipdrDomainAnalysis', 'Domain Analysis', 'network'),
  ipdrGroup('ipdrAdvancedAnalysis', 'Advanced Analysis', 'ai'),
  child('ipdrAdvancedAnalysis', 'ipdr')('ipdrSocialMediaAnalysis', 'Social Media Analysis', 'share'),
  child('ipdrAdvancedAnalysis', 'ipdr')('ipdrGeminiInsights', 'AI-Powered Insights', 'ai'),

  // LAC & cell, by service group
  lacGroup('lacDataManagement', 'Data Management', 'database'),
  child('lacDataManagement', 'lac')('lacDataView', 'LAC Data Grid', 'table'),
  child('lacDataManagement', 'lac')('towerDatabase', 'Tower Database', 'radio'),
  lacGroup('lacCoLocationAnalysis', 'Co-location Analysis', 'users'),
  child('lacCoLocationAnalysis', 'lac')('lacSameTimeSameTower', 'Same Time Same Tower', 'clock'),
  child('lacCoLocationAnalysis', 'lac')('lacFrequentPresence', 'Frequent Presence', 'pin'),
  lacGroup('lacPatternAnalysis', 'Pattern & Link Analysis', 'link'),
  child('lacPatternAnalysis', 'lac')('lacMultiSimImei', 'Multi-SIM IMEI Linkage', 'device'),
  child('lacPatternAnalysis', 'lac')('lacCallSmsLink', 'Call/SMS Link Analysis', 'link'),
  child('lacPatternAnalysis', 'lac')('lacCallStatistics', 'Call Statistics (Talk Verification)', 'chart'),
  child('lacPatternAnalysis', 'lac')('lacSameNumberABParty', 'Same Number A/B Party', 'copy'),
  child('lacPatternAnalysis', 'lac')('lacTimeBasedFilter', 'Time-based Filter', 'clock'),
  child('lacPatternAnalysis', 'lac')('lacTowerTravelPattern', 'Tower Travel Pattern', 'route'),
  lacGroup('lacBtsSearch', 'BTS & Location Search', 'search'),
  child('lacBtsSearch', 'lac')('btsLocationSearch', 'BTS Location Search', 'pin'),
  lacGroup('lacAdvancedAnalysis', 'AI & Advanced Analysis', 'ai'),
  child('lacAdvancedAnalysis', 'lac')('lacGraphAnalysis', 'Network Graph', 'graph'),
  child('lacAdvancedAnalysis', 'lac')('lacSuspiciousPattern', 'Suspicious Patterns (AI)', 'ai'),
  child('lacAdvancedAnalysis', 'lac')('lacImeiChangeDetect', 'IMEI Change Detector', 'swap'),

  // SMS
  sms('smsDataView', 'SMS Data Grid', 'table'),
  sms('smsDashboardView', 'SMS Dashboard', 'chart'),
  sms('smsRechargeView', 'Recharge Tracker', 'wallet'),
  sms('smsContentSearch', 'Content Search', 'search'),
  sms('smsContactLinks', 'Contact Links', 'link'),
  sms('smsSameNumberABParty', 'Same Number A/B Party', 'copy'),
  sms('smsTimelineView', 'Activity Timeline', 'timeline'),
  sms('smsAlertFlagging', 'Alert & Flagging (AI)', 'alert'),

  // WhatsApp
  wa('whatsappLanding', 'WhatsApp Home', 'home'),
  wa('whatsappDataView', 'WhatsApp Data Grid', 'table'),
  wa('whatsappConversation', 'Conversation Analysis', 'chat'),
  wa('whatsappMedia', 'Media & Attachment Analysis', 'image'),
  wa('whatsappNetwork', 'Contact Network', 'network'),
  wa('whatsappAI', 'AI Insights (WhatsApp)', 'ai'),
  wa('whatsappTimeline', 'Timeline & Activity', 'timeline'),
  wa('whatsappGraph', 'Graph & Link Analysis', 'graph'),
  wa('whatsappExport', 'Export / Report', 'download'),
  wa('whatsappForensics', 'Media Forensics', 'forensics'),

  // VoIP
  voip('voipDataGrid', 'VoIP Data Grid', 'table'),
  voip('voipDashboard', 'VoIP Summary', 'chart'),
  voip('voipGraph', 'Graph Analysis', 'graph'),
  voip('voipIpProfiler', 'IP Address Profiler', 'search'),
  voip('voipAppId', 'VoIP App ID (AI)', 'ai'),
  voip('voiceAnalysis', 'Voice Analysis', 'mic'),

  // Mobile finance: service groups, then their children
  mfsGroup('mfsOverview', 'MFS Overview', 'layers'),
  mfsGroup('nagadAnalysis', 'Nagad Analysis', 'wallet'),
  mfsGroup('bkashAnalysis', 'bKash Analysis', 'wallet'),
  mfsGroup('roketAnalysis', 'Roket Analysis', 'wallet'),
  ...operatorChildren('nagad', 'nagadAnalysis', [
    ['nagadDataGrid', 'Data Grid', 'table'],
    ['nagadTransactionDashboard', 'Dashboard', 'chart'],
    ['nagadFrequentContacts', 'Frequent Contacts', 'users'],
    ['nagadNetworkVisualizer', 'Network Visualizer', 'network'],
    ['nagadSuspiciousActivity', 'Suspicious Activity (AI)', 'ai'],
    ['nagadTransactionTimeline', 'Transaction Timeline', 'timeline'],
    ['nagadFraudHub', 'Fraud Intelligence Hub', 'shield'],
    ['nagadMoneyFlowTrace', 'Money Flow Trace', 'route'],
  ]),
  ...operatorChildren('bkash', 'bkashAnalysis', [
    ['bkashDataGrid', 'Data Grid', 'table'],
    ['bkashTransactionDashboard', 'Dashboard', 'chart'],
    ['bkashFrequentContacts', 'Frequent Contacts', 'users'],
    ['bkashNetworkVisualizer', 'Network Visualizer', 'network'],
    ['bkashSuspiciousActivity', 'Suspicious Activity (AI)', 'ai'],
    ['bkashCashFlow', 'Cash Flow', 'cash'],
    ['bkashAirtime', 'Airtime', 'phone'],
    ['bkashPayment', 'Payment', 'card'],
    ['bkashSendMoney', 'Send Money', 'send'],
    ['bkashTransactionTimeline', 'Transaction Timeline', 'timeline'],
    ['bkashFraudHub', 'Fraud Intelligence Hub', 'shield'],
    ['bkashMoneyFlowTrace', 'Money Flow Trace', 'route'],
  ]),
  ...operatorChildren('roket', 'roketAnalysis', [
    ['roketDataGrid', 'Data Grid', 'table'],
    ['roketTransactionDashboard', 'Dashboard', 'chart'],
    ['roketFrequentContacts', 'Frequent Contacts', 'users'],
    ['roketNetworkVisualizer', 'Network Visualizer', 'network'],
    ['roketSuspiciousActivity', 'Suspicious Activity (AI)', 'ai'],
    ['roketTransactionTimeline', 'Transaction Timeline', 'timeline'],
    ['roketFraudHub', 'Fraud Intelligence Hub', 'shield'],
    ['roketMoneyFlowTrace', 'Money Flow Trace', 'route'],
  ]),
  ...operatorChildren('mfs', 'mfsOverview', [
    ['mfsCrossOperatorLinkage', 'Cross-Operator Linkage', 'link'],
    ['mfsDataQualityChecker', 'Data Quality Checker', 'check'],
    ['mfsUnifiedDashboard', 'Unified Dashboard', 'chart'],
    ['mfsAdvancedQueryBuilder', 'Advanced Query Builder', 'filter'],
  ]),

  // stand-alone views
  { id: 'entityProfiler', title: 'Entity Profiler', icon: 'user', category: 'profiler', isMainTab: false },
  { id: 'watchlist', title: 'Watchlist', icon: 'eye', category: 'watchlist', isMainTab: false },
  { id: 'investigationFiles', title: 'Investigation Files', icon: 'briefcase', category: 'investigation', isMainTab: false },
  { id: 'faceMatching', title: 'Face Matching', icon: 'face', category: 'face', isMainTab: false },
  { id: 'imageForensics', title: 'Image Forensics', icon: 'forensics', category: 'forensics', isMainTab: false },
  // their children
  { id: 'watchlistManagement', title: 'Manage Watchlist', icon: 'eye', category: 'watchlist', isMainTab: false, parentViewId: 'watchlist' },
  // A second entry with an existing id; lookups always find the first one.
  { id: 'investigationFiles', title: 'Case Management', icon: 'briefcase', category: 'investigation', isMainTab: false, parentViewId: 'investigationFiles' },
  { id: 'suspectRecognition', title: 'Upload & Search', icon: 'face', category: 'recognition', isMainTab: false, parentViewId: 'suspectRecognition' },
];

function operatorChildren(_operator: string, parent: string, items: Array<[string, string, string]>): ViewDefinition[] {
  const make = child(parent, 'mfs');
  return items.map(([id, title, icon]) => make(id, title, icon));
}

const byId = new Map<string, ViewDefinition>();
for (const v of viewRegistry) if (!byId.has(v.id)) byId.set(v.id, v);

/** The first registry entry with this id. */
export function getViewById(id: string): ViewDefinition | undefined {
  return byId.get(id);
}

export const mainTabs: readonly ViewDefinition[] = viewRegistry.filter((v) => v.isMainTab);

/** Every distinct view id of the registry, in registry order. */
export const allViewIds: readonly string[] = [...byId.keys()];

/** The content view a main tab opens: its first child that is not a service group, else the tab itself. */
export function firstViewOfTab(tabId: string): string {
  if (tabId === 'dashboard') return 'dashboard';
  const first = viewRegistry.find((v) => v.parentViewId === tabId && !v.isServiceGroup);
  return first ? first.id : tabId;
}

/** The main tab a view belongs to (following service groups), or undefined for stand-alone views. */
export function mainTabOf(viewId: string): string | undefined {
  let v = getViewById(viewId);
  const seen = new Set<string>();
  while (v && !v.isMainTab && v.parentViewId && !seen.has(v.id)) {
    seen.add(v.id);
    v = getViewById(v.parentViewId);
  }
  return v?.isMainTab ? v.id : undefined;
}

// ---------- ribbon ----------

export type OperatorTheme = 'nagad' | 'bkash' | 'roket';

export interface RibbonAction {
  id: string;
  label: string;
  icon: string;
  actionType: 'navigateToView' | 'customAction';
  targetViewId?: string;
  customActionId?: string;
  displayType: 'large' | 'small';
  disabled: boolean;
  tooltip: string;
  showOnTabs?: string[];
}

export interface RibbonGroup {
  id: string;
  name?: string;
  operatorTheme?: OperatorTheme;
  actions: RibbonAction[];
}

const GROUPED_TABS = new Set(['mobileFinanceAnalysis', 'ipdrAnalysis', 'lacAnalysis']);
const OPERATOR_GROUPS: Record<string, OperatorTheme> = {
  nagadAnalysis: 'nagad',
  bkashAnalysis: 'bkash',
  roketAnalysis: 'roket',
};

function actionFor(v: ViewDefinition): RibbonAction {
  return {
    id: 'navigateToView_' + v.id,
    label: v.title,
    icon: v.icon,
    actionType: 'navigateToView',
    targetViewId: v.id,
    displayType: 'large',
    disabled: false,
    tooltip: v.title,
  };
}

/** Ribbon groups for a main tab: one per service group on grouped tabs, else one unnamed group. */
export function ribbonGroupsFor(mainTab: string): RibbonGroup[] {
  const children = viewRegistry.filter((v) => v.parentViewId === mainTab);
  if (children.length === 0) return [];
  if (GROUPED_TABS.has(mainTab)) {
    return children
      .filter((g) => g.isServiceGroup)
      .map((g) => ({
        id: g.id,
        name: g.title,
        operatorTheme: mainTab === 'mobileFinanceAnalysis' ? OPERATOR_GROUPS[g.id] : undefined,
        actions: viewRegistry.filter((v) => v.parentViewId === g.id).map(actionFor),
      }));
  }
  return [{ id: mainTab, actions: children.map(actionFor) }];
}

/** Bengali headings and colours of the operator groups. */
export const operatorHeadings: Record<OperatorTheme, string> = {
  nagad: 'নগদ',
  bkash: 'বিকাশ',
  roket: 'রকেট',
};
