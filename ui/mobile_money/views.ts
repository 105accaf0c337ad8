import type { ViewLoaders } from '../base/viewTypes';

// The statement views of Nagad, bKash and Roket; each family loads with its first view.
const grids = () => import('./StatementGrids');
const services = () => import('./BkashServiceViews');
const roket = () => grids().then((m) => m.RoketDataGrid);

export const views: ViewLoaders = {
  nagadNetworkVisualizer: () => import('./NetworkVisualizers').then((m) => m.NagadNetworkVisualizer),
  bkashNetworkVisualizer: () => import('./NetworkVisualizers').then((m) => m.BkashNetworkVisualizer),
  nagadTransactionDashboard: () => import('./StatementDashboards').then((m) => m.NagadTransactionDashboard),
  bkashTransactionDashboard: () => import('./StatementDashboards').then((m) => m.BkashTransactionDashboard),
  nagadFrequentContacts: () => import('./FrequentContactsViews').then((m) => m.NagadFrequentContacts),
  bkashFrequentContacts: () => import('./FrequentContactsViews').then((m) => m.BkashFrequentContacts),
  mobileFinanceAnalysis: () => grids().then((m) => m.MobileFinanceAnalysisLanding),
  nagadAnalysis: () => grids().then((m) => m.NagadDataGrid),
  nagadDataGrid: () => grids().then((m) => m.NagadDataGrid),
  nagadTransactionTimeline: () => grids().then((m) => m.NagadTransactionTimeline),
  bkashAnalysis: () => grids().then((m) => m.BkashDataGrid),
  bkashDataGrid: () => grids().then((m) => m.BkashDataGrid),
  bkashTransactionTimeline: () => grids().then((m) => m.BkashTransactionTimeline),
  // One Roket grid serves every Roket id but the fraud hub and the money-flow trace.
  roketAnalysis: roket,
  roketDataGrid: roket,
  roketTransactionDashboard: roket,
  roketFrequentContacts: roket,
  roketNetworkVisualizer: roket,
  roketSuspiciousActivity: roket,
  roketTransactionTimeline: roket,
  nagadSuspiciousActivity: () => import('./SuspiciousActivityViews').then((m) => m.NagadSuspiciousActivity),
  bkashSuspiciousActivity: () => import('./SuspiciousActivityViews').then((m) => m.BkashSuspiciousActivity),
  bkashCashFlow: () => services().then((m) => m.BkashCashFlow),
  bkashAirtime: () => services().then((m) => m.BkashAirtime),
  bkashPayment: () => services().then((m) => m.BkashPayment),
  bkashSendMoney: () => services().then((m) => m.BkashSendMoney),
};
