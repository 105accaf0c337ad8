// @vitest-environment jsdom
// The VoIP call network over a stand-in for the graph library: what the
// toolbar offers after elements were hidden and the data changed.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { VoIPProvider, useVoIPContext } from './VoIPContext';
import type { VoipFile, VoipRecord } from './voipRecord';
import { VoipCallGraph } from './VoipCallGraph';

type Handler = (e: unknown) => void;
const graphs: { handlers: Map<string, Handler>; hidden: Set<string> }[] = [];

// Just the calls the view makes: events, layout, hide and show by class.
vi.mock('cytoscape', () => ({
  default: (options: { elements: { data: { id: string } }[] }) => {
    const handlers = new Map<string, Handler>();
    const hidden = new Set<string>();
    graphs.push({ handlers, hidden });
    const ids = options.elements.map((e) => e.data.id);
    const collection = (of: string[]) => ({
      length: of.length,
      addClass: () => of.forEach((id) => hidden.add(id)),
      removeClass: () => of.forEach((id) => hidden.delete(id)),
      not: () => collection([]),
      unselect: () => {},
      filter: () => ({ connectedEdges: () => collection([]) }),
    });
    return {
      on: (events: string, a: string | Handler, b?: Handler) => handlers.set(events, (b ?? a) as Handler),
      layout: () => ({ one: () => {}, run: () => {} }),
      nodes: () => collection(ids),
      elements: () => collection(ids),
      $: (sel: string) => collection(sel === '.hidden' ? [...hidden] : []),
      getElementById: (id: string) => collection([id]),
      fit: () => {},
      destroy: () => {},
    };
  },
}));

afterEach(() => {
  cleanup();
  graphs.length = 0;
});

const call = (id: string, src: string, dst: string): VoipRecord => ({
  id, sourceFileId: id, fileName: 'voip.xlsx', rowIndex: 2, sourcePhoneNumber: src, destinationPhoneNumber: dst,
  direction: 'Outgoing', callType: 'WhatsApp', ipAddress: '10.0.0.1', durationMinutes: 2,
});
const file = (id: string, records: VoipRecord[]): VoipFile => ({ id, name: `${id}.xlsx`, sourceName: id, records, headers: [] }) as VoipFile;

let add: (f: VoipFile) => void;
function Grab() {
  const { addVoIPFile } = useVoIPContext();
  useEffect(() => {
    add = addVoIPFile;
  });
  return null;
}

describe('VoIP call network', () => {
  it('offers "Show All" only while something of the current network is hidden', async () => {
    render(<VoIPProvider><Grab /><VoipCallGraph /></VoIPProvider>);
    act(() => add(file('a', [call('a1', '8801711', '8801900')])));
    await vi.waitFor(() => expect(graphs).toHaveLength(1));
    act(() => graphs[0].handlers.get('cxttap')!({ renderedPosition: { x: 5, y: 5 }, target: { isNode: () => true, id: () => '8801711' } }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Hide Node' }));
    expect(screen.getByRole('button', { name: 'Show All' })).toBeTruthy();

    // More data builds a new network in which nothing is hidden.
    act(() => add(file('b', [call('b1', '8801822', '8801900')])));
    await vi.waitFor(() => expect(graphs).toHaveLength(2));
    expect(screen.queryByRole('button', { name: 'Show All' })).toBeNull();
  });
});
