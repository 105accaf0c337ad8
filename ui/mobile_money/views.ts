import type { ViewLoaders } from '../base/viewTypes';

// The statement views of Nagad, bKash and Roket, each in its own file.
const nagadGrid = () => import('./NagadDataGrid').then((m) => m.NagadDataGrid);
const bkashGrid = () => import('./BkashDataGrid').then((m) => m.BkashDataGrid);
const roket = () => import('./RoketDataGrid').then((m) => m.RoketDataGrid);

export const views: ViewLoaders = {
  nagadNetworkVisualizer: () => import('./NagadNetworkVisualizer').then((m) => m.NagadNetworkVisualizer),
  bkashNetworkVisualizer: () => import('./BkashNetworkVisualizer').then((m) => m.BkashNetworkVisualizer),
  nagadTransactionDashboard: () => import('./NagadTransactionDashboard').then((m) => m.NagadTransactionDashboard),
  bkashTransactionDashboard: () => import('./BkashTransactionDashboard').then((m) => m.BkashTransactionDashboard),
  nagadFrequentContacts: () => import('./NagadFrequentContacts').then((m) => m.NagadFrequentContacts),
  bkashFrequentContacts: () => import('./BkashFrequentContacts').then((m) => m.BkashFrequentContacts),
  mobileFinanceAnalysis: () => import('./MobileFinanceAnalysisLanding').then((m) => m.MobileFinanceAnalysisLanding),
  nagadAnalysis: nagadGrid,
  nagadDataGrid: nagadGrid,
  nagadTransactionTimeline: () => import('./NagadTransactionTimeline').then((m) => m.NagadTransactionTimeline),
  bkashAnalysis: bkashGrid,
  bkashDataGrid: bkashGrid,
  bkashTransactionTimeline: () => import('./BkashTransactionTimeline').then((m) => m.BkashTransactionTimeline),
  // One Roket grid serves every Roket id but the fraud hub and the money-flow trace.
  roketAnalysis: roket,
  roketDataGrid: roket,
  roketTransactionDashboard: roket,
  roketFrequentContacts: roket,
  roketNetworkVisualizer: roket,
  roketSuspiciousActivity: roket,
  roketTransactionTimeline: roket,
  nagadSuspiciousActivity: () => import('./NagadSuspiciousActivity').then((m) => m.NagadSuspiciousActivity),
  bkashSuspiciousActivity: () => import('./BkashSuspiciousActivity').then((m) => m.BkashSuspiciousActivity),
  bkashCashFlow: () => import('./BkashCashFlow').then((m) => m.BkashCashFlow),
  bkashAirtime: () => import('./BkashAirtime').then((m) => m.BkashAirtime),
  bkashPayment: () => import('./BkashPayment').then((m) => m.BkashPayment),
  bkashSendMoney: () => import('./BkashSendMoney').then((m) => m.BkashSendMoney),
};
