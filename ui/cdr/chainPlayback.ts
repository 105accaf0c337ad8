// Replay of a conversation chain, one call at a time: while playing the next
// call shows every 3,000 ms, and the replay stops on the last call.

export const PLAYBACK_STEP_MS = 3000;

export interface PlaybackState {
  index: number;
  playing: boolean;
}

export class ChainPlayer {
  private timer: ReturnType<typeof setInterval> | null = null;
  private state: PlaybackState = { index: 0, playing: false };

  constructor(
    private readonly length: number,
    private readonly onChange: (state: PlaybackState) => void,
  ) {}

  get current(): PlaybackState {
    return this.state;
  }

  private set(next: PlaybackState) {
    this.state = next;
    this.onChange(next);
  }

  private stopTimer() {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  /** Plays on from where a pause left it; from the first call once the last was reached. */
  play() {
    if (this.length === 0) return;
    this.stopTimer();
    const index = this.state.index >= this.length - 1 ? 0 : this.state.index;
    this.set({ index, playing: true });
    if (this.length === 1) {
      this.set({ index, playing: false });
      return;
    }
    this.timer = setInterval(() => {
      const i = this.state.index + 1;
      if (i >= this.length - 1) {
        this.stopTimer();
        this.set({ index: this.length - 1, playing: false });
      } else {
        this.set({ index: i, playing: true });
      }
    }, PLAYBACK_STEP_MS);
  }

  pause() {
    this.stopTimer();
    if (this.state.playing) this.set({ ...this.state, playing: false });
  }

  next() {
    this.stopTimer();
    this.set({ index: Math.min(this.state.index + 1, this.length - 1), playing: false });
  }

  previous() {
    this.stopTimer();
    this.set({ index: Math.max(this.state.index - 1, 0), playing: false });
  }

  dispose() {
    this.stopTimer();
  }
}

/** Seconds as "<h>h <m>m <s>s": hours only above 0, minutes above 0 or after hours; "0s" when negative or unreadable. */
export function secondsText(value: unknown): string {
  const n = typeof value === 'number' ? value : Number(value);
  if (!Number.isFinite(n) || n < 0) return '0s';
  const total = Math.floor(n);
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  return `${h > 0 ? `${h}h ` : ''}${m > 0 || h > 0 ? `${m}m ` : ''}${s}s`;
}

/** Minutes as "<d>d <h>h <m>m", the same way; "0m" when negative or unreadable. */
export function minutesText(value: unknown): string {
  const n = typeof value === 'number' ? value : Number(value);
  if (!Number.isFinite(n) || n < 0) return '0m';
  const total = Math.floor(n);
  const d = Math.floor(total / 1440);
  const h = Math.floor((total % 1440) / 60);
  const m = total % 60;
  return `${d > 0 ? `${d}d ` : ''}${h > 0 || d > 0 ? `${h}h ` : ''}${m}m`;
}
