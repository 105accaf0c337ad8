import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ChainPlayer, minutesText, PLAYBACK_STEP_MS, secondsText, type PlaybackState } from './chainPlayback';

describe('chain playback', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('replays 4 calls in 9 seconds and stops on the last', () => {
    const seen: PlaybackState[] = [];
    const player = new ChainPlayer(4, (s) => seen.push(s));
    player.play();
    expect(player.current).toEqual({ index: 0, playing: true });
    vi.advanceTimersByTime(PLAYBACK_STEP_MS * 3 - 1);
    expect(player.current.index).toBe(2);
    vi.advanceTimersByTime(1);
    expect(player.current).toEqual({ index: 3, playing: false });
    vi.advanceTimersByTime(PLAYBACK_STEP_MS * 5);
    expect(player.current).toEqual({ index: 3, playing: false });
    expect(seen.map((s) => s.index)).toEqual([0, 1, 2, 3]);
  });

  it('pauses where it is, plays on from there, and stepping pauses the replay', () => {
    const player = new ChainPlayer(5, () => {});
    player.play();
    vi.advanceTimersByTime(PLAYBACK_STEP_MS);
    player.pause();
    vi.advanceTimersByTime(PLAYBACK_STEP_MS * 3);
    expect(player.current).toEqual({ index: 1, playing: false });
    player.play();
    vi.advanceTimersByTime(PLAYBACK_STEP_MS);
    expect(player.current).toEqual({ index: 2, playing: true });
    player.next();
    expect(player.current).toEqual({ index: 3, playing: false });
    vi.advanceTimersByTime(PLAYBACK_STEP_MS * 2);
    expect(player.current.index).toBe(3);
    player.previous();
    player.previous();
    player.previous();
    player.previous();
    expect(player.current).toEqual({ index: 0, playing: false });
  });

  it.each([
    [0, '0s'], [59, '59s'], [61, '1m 1s'], [3600, '1h 0m 0s'], [3725, '1h 2m 5s'], [-4, '0s'], ['abc', '0s'],
  ])('seconds %s read %s', (v, t) => expect(secondsText(v)).toBe(t));

  it.each([
    [0, '0m'], [50.5, '50m'], [60, '1h 0m'], [1441, '1d 0h 1m'], [-1, '0m'],
  ])('minutes %s read %s', (v, t) => expect(minutesText(v)).toBe(t));
});
