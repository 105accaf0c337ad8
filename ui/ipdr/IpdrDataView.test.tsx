// @vitest-environment jsdom
// The IPDR workspace when a drop loaded nothing: the store's error, not the landing panel.
import { cleanup, render, screen } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { IpdrAnalysisWorkspace } from './IpdrDataView';
import { IPDRProvider, useIPDRContext } from './IPDRContext';

afterEach(cleanup);

function Failed() {
  const { setError } = useIPDRContext();
  useEffect(() => setError('ipdr.xlsx: No IPDR columns found.'), [setError]);
  return <IpdrAnalysisWorkspace currentViewId="ipdrAnalysis" setActiveView={() => {}} navigateToView={() => {}} />;
}

describe('IPDR workspace', () => {
  it('shows the store\'s error when nothing is loaded', () => {
    render(<IPDRProvider><Failed /></IPDRProvider>);
    expect(screen.getByRole('alert').textContent).toBe('ipdr.xlsx: No IPDR columns found.');
    expect(screen.queryByText('IPDR Analysis Workspace')).toBeNull();
  });
});
