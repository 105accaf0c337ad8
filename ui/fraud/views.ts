import type { ViewLoaders } from '../base/viewTypes';

// The fraud hub opens under each operator's id; all show the pool of all three.
const hub = () => import('./FraudIntelligenceHub').then((m) => m.FraudIntelligenceHub);
const trace = () => import('./MoneyFlowTraceView').then((m) => m.MoneyFlowTraceView);
const overview = () => import('./CrossOperatorViews');

export const views: ViewLoaders = {
  nagadFraudHub: hub,
  bkashFraudHub: hub,
  roketFraudHub: hub,
  nagadMoneyFlowTrace: trace,
  bkashMoneyFlowTrace: trace,
  roketMoneyFlowTrace: trace,
  mfsCrossOperatorLinkage: () => overview().then((m) => m.CrossOperatorLinkage),
  mfsDataQualityChecker: () => overview().then((m) => m.MfsDataQualityChecker),
  mfsUnifiedDashboard: () => overview().then((m) => m.MfsUnifiedDashboard),
  mfsAdvancedQueryBuilder: () => overview().then((m) => m.MfsAdvancedQueryBuilder),
};
