// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SortTable, type TableColumn } from './SortTable';

afterEach(cleanup);

interface Row { id: string; total: number }
const rows: Row[] = [{ id: 'a', total: 10 }, { id: 'b', total: 4 }];
const columns: TableColumn<Row, 'id' | 'total'>[] = [
  { label: 'Number', sortKey: 'id', cell: (r) => r.id },
  { label: 'Total', sortKey: 'total', cell: (r) => r.total },
  // The average sorts by the total as well.
  { label: 'Average', sortKey: 'total', cell: (r) => r.total / 2 },
  { label: 'Actions', cell: () => 'open' },
];
const classes = { className: 't', wrapClass: 'w', sortClass: 's' };

describe('SortTable', () => {
  it.each([
    ['id', ['Number ▲', 'Total', 'Average', 'Actions']],
    ['total', ['Number', 'Total ▲', 'Average', 'Actions']],
  ] as const)('sorted by %s: only the first column of that key shows the arrow', (key, heads) => {
    render(<SortTable {...classes} columns={columns} rows={rows} rowKey={(r) => r.id} sort={{ key, dir: 'asc' }} onSort={() => {}} />);
    expect(screen.getAllByRole('columnheader').map((th) => th.textContent)).toEqual(heads);
  });

  it('sorts on a sortable head only, and draws a detail row under its item', () => {
    const onSort = vi.fn();
    render(<SortTable {...classes} columns={columns} rows={rows} rowKey={(r) => r.id} sort={{ key: 'id', dir: 'asc' }} onSort={onSort}
      detail={(r) => r.id === 'a' && <tr><td>detail of a</td></tr>} />);
    fireEvent.click(screen.getByText('Average'));
    fireEvent.click(screen.getByText('Actions'));
    expect(onSort.mock.calls).toEqual([['total']]);
    expect(screen.getByText('Actions').className).toBe('');
    const body = screen.getAllByRole('row').slice(1).map((tr) => within(tr).getAllByRole('cell').map((td) => td.textContent).join('|'));
    expect(body).toEqual(['a|10|5|open', 'detail of a', 'b|4|2|open']);
  });
});
