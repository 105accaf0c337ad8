// A stand-in for the same-number module worker in view tests: it answers in
// this process (structured copies, a turn later) and records every worker
// started and whether it was ended. `answering = false` keeps the workers
// silent, so a scan stays open until the view ends it.
import { vi } from 'vitest';
import { answerSameNumberColumns } from '../sameNumberColumns';

export interface StandInWorkers {
  readonly started: Array<{ terminated: boolean }>;
  answering: boolean;
  /** Puts the stand-in in place of `Worker` (undone by `vi.unstubAllGlobals`). */
  install(): void;
}

export function standInSameNumberWorkers(): StandInWorkers {
  const workers: StandInWorkers = {
    started: [],
    answering: true,
    install() {
      workers.started.length = 0;
      workers.answering = true;
      vi.stubGlobal('Worker', StandInWorker);
    },
  };
  class StandInWorker {
    terminated = false;
    onmessage: ((e: MessageEvent) => void) | null = null;
    onerror: ((e: ErrorEvent) => void) | null = null;
    constructor() {
      workers.started.push(this);
    }
    postMessage(data: unknown) {
      if (!workers.answering) return;
      setTimeout(() => {
        if (!this.terminated) answerSameNumberColumns(structuredClone(data) as never, (m) => this.onmessage?.({ data: m } as MessageEvent), 0);
      });
    }
    terminate() {
      this.terminated = true;
    }
  }
  return workers;
}
