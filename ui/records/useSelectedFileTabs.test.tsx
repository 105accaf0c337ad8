// @vitest-environment jsdom
// The active file tab follows the filter's selection.
import { renderHook } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { useSelectedFileTabs } from './useSelectedFileTabs';

const files = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];

function useTabs(selected: string[], start: string | null) {
  const [active, setActive] = useState<string | null>(start);
  return { shown: useSelectedFileTabs(files, selected, active, setActive).map((f) => f.id), active };
}

describe('file tabs of the selection', () => {
  it.each([
    ['stays on a selected tab', ['c', 'b'], 'c', ['b', 'c'], 'c'],
    ['moves off a file no longer selected to the first selected', ['b', 'c'], 'a', ['b', 'c'], 'b'],
    ['takes the first selected when none is active', ['c'], null, ['c'], 'c'],
    ['has none when nothing is selected', [], 'a', [], null],
  ])('%s', (_name, selected, start, shown, active) => {
    const { result } = renderHook(() => useTabs(selected, start));
    expect(result.current).toEqual({ shown, active });
  });
});
