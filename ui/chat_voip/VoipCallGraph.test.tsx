// @vitest-environment jsdom
// The VoIP call network over a stand-in for the graph renderer, once as the
// canvas and once as WebGL: what the toolbar offers after elements were
// hidden and the data changed, and which renderer a network of a given size asks for.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { GraphRenderer, GraphRendererEvents, RenderEdge, RenderNode, RendererKind } from '../graphs';
import { VoIPProvider, useVoIPContext } from './VoIPContext';
import type { VoipFile, VoipRecord } from './voipRecord';
import { VoipCallGraph } from './VoipCallGraph';

interface Stand { wanted: RendererKind; events: GraphRendererEvents; drawn: { nodes: RenderNode[]; edges: RenderEdge[] }[]; layouts: number }
const stand: { kind: RendererKind; made: Stand[]; webgl: boolean } = { kind: 'canvas', made: [], webgl: true };

vi.mock('../graphs', async (actual) => {
  const { useRef } = await import('react');
  return {
    ...(await actual<typeof import('../graphs')>()),
    webglAvailable: () => stand.webgl,
    // One stand-in renderer per wanted kind, as the real hook makes one per mount and kind.
    useGraphRenderer: (_box: unknown, wanted: RendererKind, events: GraphRendererEvents) => {
      const mine = useRef<{ wanted: RendererKind; renderer: GraphRenderer; log: Stand } | null>(null);
      if (!mine.current || mine.current.wanted !== wanted) {
        const log: Stand = { wanted, events, drawn: [], layouts: 0 };
        stand.made.push(log);
        let at = new Map<string, { x: number; y: number }>();
        const renderer = {
          kind: stand.kind,
          draw: (nodes: RenderNode[], edges: RenderEdge[]) => {
            log.drawn.push({ nodes, edges });
            at = new Map(nodes.map((n) => [n.id, { x: 0, y: 0 }]));
          },
          place: () => {},
          positions: () => at,
          layoutInput: () => ({ nodes: [...at].map(([id, p]) => ({ id, ...p })), box: { width: 800, height: 500 } }),
          selected: () => [],
          select: () => {},
          mark: () => {},
          fit: () => {},
          zoom: () => 1,
          zoomBy: () => {},
          ...(stand.kind === 'canvas' ? { layout: () => { log.layouts++; return { stop: () => {} }; } } : {}),
          png: async () => new Blob(),
          destroy: () => {},
        } as GraphRenderer;
        mine.current = { wanted, renderer, log };
      }
      mine.current.log.events = events;
      return { renderer: mine.current.renderer, fallback: null, error: null };
    },
    layoutOnWorker: () => {
      stand.made.at(-1)!.layouts++;
      return { done: new Promise(() => {}), cancel: () => {} };
    },
  };
});

afterEach(() => {
  cleanup();
  stand.made.length = 0;
  stand.webgl = true;
  localStorage.clear();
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

const last = () => stand.made.at(-1)!.drawn.at(-1)!;

describe.each(['canvas', 'webgl'] as const)('VoIP call network on the %s', (kind) => {
  it('hides a number with its calls and offers "Show All" only while something of the current network is hidden', async () => {
    stand.kind = kind;
    render(<VoIPProvider><Grab /><VoipCallGraph /></VoIPProvider>);
    act(() => add(file('a', [call('a1', '8801711', '8801900'), call('a2', '8801722', '8801900')])));
    await vi.waitFor(() => expect(stand.made.at(-1)?.drawn.length).toBe(1));
    expect(last().nodes.map((n) => n.id).sort()).toEqual(['8801711', '8801722', '8801900']);
    expect(stand.made.at(-1)!.layouts).toBe(1);
    const hover = (id: string) => stand.made.at(-1)!.events.hover!({ target: { kind: 'node', id }, at: { x: 5, y: 5 }, toggle: false });
    act(() => hover('8801900'));
    expect(document.querySelector('.cv-tooltip')?.textContent).toBe('Number: 8801900\nCalls: 2');

    act(() => stand.made.at(-1)!.events.context!({ target: { kind: 'node', id: '8801711' }, at: { x: 5, y: 5 }, toggle: false }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Hide Node' }));
    expect(screen.getByRole('button', { name: 'Show All' })).toBeTruthy();
    expect(last().nodes.map((n) => n.id).sort()).toEqual(['8801722', '8801900']);
    expect(last().edges.map((e) => e.id)).toEqual(['8801722->8801900']);
    // Hiding keeps the layout.
    expect(stand.made.at(-1)!.layouts).toBe(1);

    // More data builds a new network in which nothing is hidden, laid out again.
    act(() => add(file('b', [call('b1', '8801822', '8801900')])));
    await vi.waitFor(() => expect(last().nodes).toHaveLength(4));
    expect(screen.queryByRole('button', { name: 'Show All' })).toBeNull();
    expect(stand.made.at(-1)!.layouts).toBe(2);
    expect(document.querySelector('[data-testid=voip-graph]')?.getAttribute('data-renderer')).toBe(kind);
  });
});

describe('the VoIP call network asks for', () => {
  // 1,001 calls from one number: 1,002 numbers and 1,001 calls, 2,003 elements.
  const star = Array.from({ length: 1001 }, (_, i) => call(`c${i}`, '8801700', `88019${String(i).padStart(5, '0')}`));
  it.each([
    ['the canvas for a small network', [call('a1', '8801711', '8801900')], null, true, 'canvas'],
    ['WebGL above the limit', star, null, true, 'webgl'],
    ['the canvas above the limit when the setting says so', star, 'canvas', true, 'canvas'],
    ['WebGL for a small network when the setting says so', [call('a1', '8801711', '8801900')], 'webgl', true, 'webgl'],
    ['the canvas where WebGL cannot start', star, null, false, 'canvas'],
  ] as const)('%s', async (_name, records, setting, webgl, want) => {
    stand.kind = 'canvas';
    stand.webgl = webgl;
    if (setting) localStorage.setItem('kestriumGraphRenderer', setting);
    render(<VoIPProvider><Grab /><VoipCallGraph /></VoIPProvider>);
    act(() => add(file('a', [...records])));
    await vi.waitFor(() => expect(stand.made.at(-1)?.drawn.length).toBe(1));
    expect(stand.made.at(-1)!.wanted).toBe(want);
  });
});
