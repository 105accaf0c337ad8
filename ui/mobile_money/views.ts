import type { ViewLoaders } from '../base/viewTypes';

// The statement views of Nagad, bKash and Roket; each family loads with its first view.
export const views: ViewLoaders = {
  nagadNetworkVisualizer: () => import('./NagadNetworkVisualizer').then((m) => m.NagadNetworkVisualizer),
  bkashNetworkVisualizer: () => import('./BkashNetworkVisualizer').then((m) => m.BkashNetworkVisualizer),
  nagadTransactionDashboard: () => import('./StatementDashboards').then((m) => m.NagadTransactionDashboard),
  bkashTransactionDashboard: () => import('./StatementDashboards').then((m) => m.BkashTransactionDashboard),
  nagadFrequentContacts: () => import('./FrequentContactsViews').then((m) => m.NagadFrequentContacts),
  bkashFrequentContacts: () => import('./FrequentContactsViews').then((m) => m.BkashFrequentContacts),
};
