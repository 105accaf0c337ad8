// The call network's time tool: the window of time the graph shows (kept
// within the data's range) and its playback, 50 steps one every 100 / speed ms.
import { useEffect, useMemo, useRef, useState } from 'react';
import { clampTimeWindow, graphTimeRange, type TimeWindow } from './cdrGraphElements';
import { playbackInterval, playbackWindow, PLAYBACK_STEPS } from './graphTools';
import type { PlaybackState } from './GraphToolPanels';
import type { CdrGraphSource } from './useCdrGraphSource';

export function useCdrGraphTimeline(graphData: CdrGraphSource['graphData']) {
  const [timeWindow, setTimeWindow] = useState<TimeWindow | null>(null);
  const [playback, setPlayback] = useState<PlaybackState>({ isPlaying: false, speed: 1 });
  const range = useMemo(() => graphTimeRange(graphData), [graphData]);
  // A window outside the data, inverted or absent becomes the whole range whenever the data changes.
  useEffect(() => setTimeWindow((w) => (w ? clampTimeWindow(w, range) : w)), [range]);

  // Playback: 50 steps, one every 100 / speed ms.
  const playFrom = useRef<TimeWindow | null>(null);
  useEffect(() => {
    if (!playback.isPlaying || !playFrom.current) return;
    let step = 0;
    const full = playFrom.current;
    const timer = setInterval(() => {
      step++;
      setTimeWindow(playbackWindow(full, step));
      if (step >= PLAYBACK_STEPS) {
        clearInterval(timer);
        setPlayback((p) => ({ ...p, isPlaying: false }));
      }
    }, playbackInterval(playback.speed));
    return () => clearInterval(timer);
  }, [playback.isPlaying, playback.speed]);

  const play = () => {
    const w = timeWindow ?? (range ? { start: range.min, end: range.max } : null);
    if (!w) return;
    playFrom.current = w;
    setPlayback((p) => ({ ...p, isPlaying: true }));
  };

  return { range, timeWindow, setTimeWindow, playback, setPlayback, play };
}
