// @vitest-environment jsdom
import { fireEvent, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { RibbonToolbar } from './RibbonToolbar';
import { fetchedAhead, fetchViewAhead, registeredViewIds, resolveView } from './viewComponents';
import { mainTabs, ribbonGroupsFor } from './viewRegistry';

// The real one, watched: the ribbon's calls are seen without drawing the views.
vi.mock('./viewComponents', async (importOriginal) => {
  const real = await importOriginal<typeof import('./viewComponents')>();
  return { ...real, fetchViewAhead: vi.fn(real.fetchViewAhead) };
});

const LAZY = Symbol.for('react.lazy');
const componentOf = (id: string) => {
  const r = resolveView(id);
  if (r.kind !== 'view') throw new Error(`${id} has no view`);
  return r;
};
const isLazy = (id: string) => (componentOf(id).component as unknown as { $$typeof?: symbol }).$$typeof === LAZY;

describe('view code fetched ahead', () => {
  it('a view fetched before its first drawing is drawn as itself; one drawn lazily stays that component', async () => {
    expect(isLazy('voipDataGrid')).toBe(true);
    const before = componentOf('voipDataGrid');
    await fetchViewAhead('voipDataGrid');
    expect(componentOf('voipDataGrid')).toEqual(before);
    await fetchViewAhead('summary');
    expect(isLazy('summary')).toBe(false);
    expect(componentOf('summary').key).toBe(componentOf('summary').key);
  }, 60_000);

  it('the pointer on a ribbon button fetches its view; a ribbon showing a view its subsystem names fetches it on its own', async () => {
    const tab = mainTabs.find((t) => ribbonGroupsFor(t.id).some((g) => g.actions.some((a) => a.targetViewId === 'graph')))!.id;
    expect(fetchedAhead('graph')).toBe(true);
    const { container } = render(<RibbonToolbar groups={ribbonGroupsFor(tab)} mainTab={tab} contentView="none" onAction={() => {}} />);
    const other = [...container.querySelectorAll<HTMLElement>('[data-view-id]')].map((b) => b.dataset.viewId!)
      .find((id) => id !== 'graph' && !fetchedAhead(id) && registeredViewIds().includes(id))!;
    const fetched = vi.mocked(fetchViewAhead);
    fetched.mockClear();
    fireEvent.pointerEnter(container.querySelector(`[data-view-id="${other}"]`)!);
    expect(fetched.mock.calls).toEqual([[other]]);
    fireEvent.focus(container.querySelector(`[data-view-id="${other}"]`)!);
    expect(fetched.mock.calls).toEqual([[other], [other]]);
    await vi.waitFor(() => expect(fetched.mock.calls.slice(2)).toEqual([['graph']]), { timeout: 10_000 });
    await fetched.mock.results[2].value;
    expect(isLazy('graph')).toBe(false);
  }, 60_000);
});
