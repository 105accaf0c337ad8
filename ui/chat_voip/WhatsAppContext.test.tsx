// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import { WhatsAppProvider, useWhatsAppContext } from './WhatsAppContext';

describe('WhatsApp store', () => {
  it('keeps the chat list: add, rename, new messages with or without new raw text, remove', () => {
    const wrapper = ({ children }: { children: ReactNode }) => <WhatsAppProvider>{children}</WhatsAppProvider>;
    const { result } = renderHook(() => useWhatsAppContext(), { wrapper });
    const chat = { id: 'w1', name: 'chat.txt', sourceName: 'WhatsApp 1', messages: [], headers: [], rawText: 'raw' };
    act(() => result.current.addWhatsAppFile(chat));
    act(() => result.current.updateWhatsAppFileMessages('w1', [{ id: 'm', sender: 'Rahim', text: 'hi' }]));
    expect(result.current.whatsappFiles[0]).toMatchObject({ rawText: 'raw', messages: [{ text: 'hi' }] });
    act(() => result.current.updateWhatsAppFileSourceName('w1', 'Rahim chat'));
    act(() => result.current.updateWhatsAppFileMessages('w1', [], 'edited'));
    expect(result.current.whatsappFiles[0]).toMatchObject({ sourceName: 'Rahim chat', rawText: 'edited', messages: [] });
    act(() => result.current.removeWhatsAppFile('w1'));
    expect(result.current.whatsappFiles).toEqual([]);
  });

  it('fails outside its provider', () => {
    expect(() => renderHook(() => useWhatsAppContext())).toThrow('useWhatsAppContext must be used within a WhatsAppProvider');
  });
});
