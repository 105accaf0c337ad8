// What a layout sends before its drawing is ready: a large graph's layout
// starts beside the filling of its drawing, and its frames and result wait
// for the drawing. Only the latest waits (a newer frame, or the result,
// replaces an older frame: frames never queue up); once the drawing is
// ready it goes in, and whatever comes after goes in at once.

export interface HeldUntilDrawn {
  /** Runs `put` now when the drawing is ready, else keeps it in place of what waited. */
  put(put: () => void): void;
  /** The drawing is ready: what waits goes in. */
  drawn(): void;
}

export function heldUntilDrawn(): HeldUntilDrawn {
  let ready = false;
  let waiting: (() => void) | null = null;
  return {
    put(put) {
      if (ready) put();
      else waiting = put;
    },
    drawn() {
      ready = true;
      const put = waiting;
      waiting = null;
      put?.();
    },
  };
}
