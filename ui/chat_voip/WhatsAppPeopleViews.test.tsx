// @vitest-environment jsdom
// A two-person chat in the contact network and the conversation view: both
// people are connected (neither isolated), and a click on a sender in the
// Overview shows its focus there.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect, type ReactNode } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { WhatsAppContactNetwork } from './WhatsAppContactNetwork';
import { WhatsAppConversationAnalysis } from './WhatsAppConversationAnalysis';
import { WhatsAppProvider, useWhatsAppContext } from './WhatsAppContext';
import type { WhatsAppFile } from './whatsAppRecords';

afterEach(cleanup);

const at = (minute: number) => new Date(Date.UTC(2026, 2, 5, 4, 0, 0) + minute * 60_000).toISOString();
const chat: WhatsAppFile = {
  id: 'w1', name: 'chat.txt', sourceName: 'WhatsApp 1', headers: [], rawText: '',
  messages: [['Rahim', 'hi'], ['Karim', 'hello'], ['Rahim', 'where?'], ['Karim', 'market']].map(([sender, text], i) => ({ id: `m${i}`, sender, text, timestamp: at(i) })),
};

function AddChat() {
  const { addWhatsAppFile } = useWhatsAppContext();
  useEffect(() => addWhatsAppFile(chat), [addWhatsAppFile]);
  return null;
}
const noProps = { currentViewId: 'x', setActiveView: () => {}, navigateToView: () => {} };
const mount = (view: ReactNode) => act(() => {
  render(<WhatsAppProvider><AddChat />{view}</WhatsAppProvider>);
});

describe('WhatsApp people views', () => {
  it('lists no one of a two-person chat as isolated', async () => {
    mount(<WhatsAppContactNetwork {...noProps} />);
    expect(await screen.findByText('Isolated Participants')).toBeTruthy();
    expect(screen.queryByTestId('cv-isolated')).toBeNull();
    expect(screen.getByText('None: every participant has a connection.')).toBeTruthy();
  });

  it('shows the focus of a sender clicked in the Overview there', async () => {
    mount(<WhatsAppConversationAnalysis {...noProps} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Karim' }));
    expect(screen.getByTestId('cv-focus').textContent).toContain('📌 Focus: Karim');
    expect(screen.getByRole('button', { name: 'Karim' }).getAttribute('aria-pressed')).toBe('true');
  });
});
