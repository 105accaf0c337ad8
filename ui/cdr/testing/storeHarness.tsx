// A CDR store for view tests: the provider over an empty tower list, the
// store's current value, the props every view takes, and a console kept
// quiet while the store logs its work.
import { cleanup } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, vi } from 'vitest';
import { LACProvider } from '../../location';
import { CDRProvider, useCDRContext, type CdrContextValue } from '../CDRContext';

export interface StoreHarness {
  /** The store as the last render saw it. */
  readonly store: CdrContextValue;
  wrapper: (props: { children: ReactNode }) => ReactNode;
}

export function cdrStoreHarness(): StoreHarness {
  let current: CdrContextValue | undefined;
  function Grab() {
    current = useCDRContext();
    return null;
  }
  return {
    get store() {
      if (!current) throw new Error('the CDR store has not rendered yet');
      return current;
    },
    wrapper: ({ children }) => (
      <LACProvider towerLoader={async () => []}><CDRProvider><Grab />{children}</CDRProvider></LACProvider>
    ),
  };
}

export const viewProps = { currentViewId: 'x', setActiveView: () => {}, navigateToView: () => {} };

/** Silences the store's console lines in each test and cleans up after it. */
export function quietStoreTests(): void {
  beforeEach(() => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });
}
