// @vitest-environment jsdom
// The AI insights view against a loopback fake provider: findings whose
// fields are not texts are left out and the well-formed ones are shown.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect, type ReactNode } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { useFakeAiProvider } from '../base/testing/fakeAiProvider';
import { IpdrAiInsights } from './IpdrAiInsights';
import { IPDRProvider, useIPDRContext } from './IPDRContext';
import type { IpdrRecord } from './ipdrRecord';

const ai = useFakeAiProvider();

beforeAll(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(cleanup);

const record: IpdrRecord = { id: 'r1', sourceFileId: 'f', fileName: 'ipdr.xlsx', rowIndex: 2, msisdn: '8801711000000', uplinkTrafficByte: 10 };

function Loaded({ children }: { children: ReactNode }) {
  const { addIPDRFile, uploadedIPDRFiles } = useIPDRContext();
  useEffect(() => {
    if (uploadedIPDRFiles.length === 0) addIPDRFile({ id: 'f', name: 'ipdr.xlsx', sourceName: 'ipdr.xlsx', records: [record], headers: [] });
  }, [addIPDRFile, uploadedIPDRFiles.length]);
  return uploadedIPDRFiles.length ? <>{children}</> : null;
}

const good = { title: 'VPN use', description: 'One subscriber reached a VPN server.', severity: 'High', entitiesInvolved: ['MSISDN: 8801711000000', { ip: '1.2.3.4' }], suggestedAction: 'Check the sessions.' };

describe('IPDR AI insights view', () => {
  it.each([
    ['title', { title: { text: 'nested' } }],
    ['description', { description: { text: 'nested' } }],
    ['severity', { severity: { level: 'High' } }],
    ['suggestedAction', { suggestedAction: ['step 1'] }],
    ['entitiesInvolved', { entitiesInvolved: { msisdn: '017' } }],
  ])('leaves out a finding whose %s is not of its kind and shows the rest', async (_field, bad) => {
    ai.answer = { status: 200, text: JSON.stringify([{ ...good, title: 'Broken', ...bad }, good]) };
    render(<IPDRProvider><Loaded><IpdrAiInsights currentViewId="ipdrGeminiInsights" setActiveView={() => {}} navigateToView={() => {}} /></Loaded></IPDRProvider>);
    fireEvent.click(await screen.findByRole('button', { name: 'Generate AI Insights' }));
    expect(await screen.findByText('AI Analysis Results (1 of 1 insights)')).toBeTruthy();
    expect(screen.getByText('VPN use')).toBeTruthy();
    expect(screen.queryByText('Broken')).toBeNull();
    fireEvent.click(screen.getByText('VPN use'));
    // An object among the entities is shown as its JSON text.
    expect(screen.getByText('{"ip":"1.2.3.4"}')).toBeTruthy();
  });
});
