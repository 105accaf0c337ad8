// The file tabs of a record workspace: the files the filter selects, and the
// active tab kept on one of them. React.
import { useEffect, useMemo } from 'react';

/**
 * The selected files in upload order. The active tab follows the selection:
 * it stays on a selected file, else moves to the first one, or to none when
 * nothing is selected.
 */
export function useSelectedFileTabs<F extends { id: string }>(
  files: readonly F[],
  selectedIds: readonly string[],
  activeId: string | null,
  setActiveId: (id: string | null) => void,
): F[] {
  const selected = useMemo(() => {
    const ids = new Set(selectedIds);
    return files.filter((f) => ids.has(f.id));
  }, [files, selectedIds]);
  useEffect(() => {
    if (selected.length > 0) {
      if (!activeId || !selected.some((f) => f.id === activeId)) setActiveId(selected[0].id);
    } else if (activeId !== null) {
      setActiveId(null);
    }
  }, [selected, activeId, setActiveId]);
  return selected;
}
