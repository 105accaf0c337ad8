// @vitest-environment jsdom
// The voice analysis view with a decoder the test answers by hand: a file
// picked while another is analysed never shows the other's result.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AudioPlatform, DecodedAudio } from './voiceAnalysis';
import { VoiceAnalysis } from './VoiceAnalysisView';

beforeEach(() => {
  vi.stubGlobal('URL', Object.assign(URL, { createObjectURL: () => 'blob:voice', revokeObjectURL: () => {} }));
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const decoded = (sampleRate: number): DecodedAudio => {
  const samples = new Float32Array(sampleRate).fill(0.5);
  return { sampleRate, numberOfChannels: 1, duration: 1, getChannelData: () => samples };
};

describe('voice analysis view', () => {
  it.each([
    ['the old result arrives after the new pick', false],
    ['the old decoding fails after the new pick', true],
  ])('shows nothing of the first file when %s', async (_name, fails) => {
    const pending: { resolve: (a: DecodedAudio) => void; reject: (e: Error) => void }[] = [];
    const platform: AudioPlatform = {
      decode: () => new Promise((resolve, reject) => pending.push({ resolve, reject })),
      probeDuration: async () => null,
    };
    render(<VoiceAnalysis platform={platform} />);
    const input = screen.getByTestId('voice-input');
    const pick = (name: string) => fireEvent.change(input, { target: { files: [new File([new Uint8Array(100)], name, { type: 'audio/ogg' })] } });
    pick('first.ogg');
    fireEvent.click(screen.getByRole('button', { name: 'Analyze Audio' }));
    await vi.waitFor(() => expect(pending).toHaveLength(1));
    pick('second.ogg');
    await act(async () => (fails ? pending[0].reject(new Error('first failed')) : pending[0].resolve(decoded(22050))));
    expect(screen.getByText('Upload and analyze an audio file to see results.')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Analyze Audio' }));
    await vi.waitFor(() => expect(pending).toHaveLength(2));
    await act(async () => pending[1].resolve(decoded(16000)));
    expect(screen.getByTestId('voice-summary').textContent).toContain('16000 Hz');
  });
});
