// "Tower Database": the loaded towers, searched, sorted and paged, with the
// CSV export and clearing of the whole list.
import { useDeferredValue, useMemo, useState } from 'react';
import { downloadCSV } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { useLACContext } from './LACContext';
import { LacGrid, LacSection, Pager, pagesOf, utcDate, type LacColumn } from './lacViewKit';
import type { TowerRecord } from '../towers/towerDatabase';
import {
  buildTowerTableIndex, INITIAL_TOWER_SORT, nextTowerSort, searchTowers, sortedTowerPositions, TOWER_CSV_HEADERS, towerCells,
  towerCsvRows, type TowerColumn, type TowerSort,
} from './towerTable';
import './movementViews.css';

const PAGE_SIZE = 10;
const COLUMNS: Array<[TowerColumn, string]> = [
  ['lac', 'LAC'], ['ci', 'Cell ID'], ['latitude', 'Latitude'], ['longitude', 'Longitude'], ['address', 'Address'], ['operator', 'Operator'],
  ['technology', 'Technology'], ['azimuth', 'Azimuth'], ['beamWidth', 'Beam'], ['radiusKm', 'Radius'],
];
// towerCells gives the cells in the order of COLUMNS.
const TABLE_COLUMNS: LacColumn<TowerRecord, TowerColumn>[] = COLUMNS.map(([k, label], i) => ({ id: k, label, sortKey: k, cell: (t) => towerCells(t)[i] }));

export function TowerDatabaseView(_props: ViewProps) {
  const { towerDatabase, clearTowerDatabase } = useLACContext();
  const [query, setQuery] = useState('');
  const [sort, setSort] = useState<TowerSort>(INITIAL_TOWER_SORT);
  const [page, setPage] = useState(1);
  const index = useMemo(() => buildTowerTableIndex(towerDatabase), [towerDatabase]);
  // Typing stays responsive: the search follows the box as soon as it can.
  const search = useDeferredValue(query);
  const matches = useMemo(() => searchTowers(index, search), [index, search]);
  const order = useMemo(() => sortedTowerPositions(index, matches, sort), [index, matches, sort]);
  const pages = pagesOf(order.length, PAGE_SIZE);
  const current = Math.min(page, pages);
  const rows = Array.from(order.subarray((current - 1) * PAGE_SIZE, current * PAGE_SIZE), (i) => towerDatabase.at(i)!);

  const intro = (
    <header>
      <h2> Cell Tower Database Management</h2>
      <p className="mv-muted">সেল টাওয়ার লোকেশন ডেটাবেস দেখুন ও পরিচালনা করুন। সাইডবার থেকে আপলোড করা ডেটা CDR ও LAC রেকর্ডে ভৌগোলিক তথ্য যোগ করতে ব্যবহৃত হয়।</p>
      <p className="mv-muted">Expected headers: LAC, CI (or CellID), Latitude, Longitude. Optional: Address, Operator, Technology, Azimuth, BeamWidth, RadiusKM.</p>
    </header>
  );

  if (towerDatabase.length === 0) {
    return (
      <div className="lacv-view" data-testid="tower-table-view">
        {intro}
        <div className="lacv-empty card">
          <p><strong>Tower Database লোড হয়নি।</strong></p>
          <p>সাইডবার থেকে Tower Database ফাইল (.xlsx, .xls, .csv) আপলোড করুন।</p>
          <p>প্রয়োজনীয় কলাম: LAC, CI (বা CellID), Latitude, Longitude। ঐচ্ছিক: Address, Operator, Technology।</p>
        </div>
      </div>
    );
  }

  const clear = () => {
    if (window.confirm('Are you sure you want to clear the tower database?')) clearTowerDatabase();
  };
  const onSort = (k: TowerColumn) => {
    setSort((s) => nextTowerSort(s, k));
    setPage(1);
  };

  return (
    <div className="lacv-view" data-testid="tower-table-view">
      {intro}
      <LacSection title={`Loaded Tower Data (${towerDatabase.length} entries)`} actions={(
          <div className="lacv-actions">
            <button type="button" className="btn btn-small" onClick={() => downloadCSV(`tower_database_${utcDate()}.csv`, towerCsvRows(towerDatabase), TOWER_CSV_HEADERS)}>
              {' Export CSV'}
            </button>
            <button type="button" className="btn btn-small btn-danger" onClick={clear}>{' Clear Database'}</button>
          </div>
        )}>
        <input
          type="search"
          className="mv-tower-search"
          placeholder="Search loaded towers (LAC, CI, Address...)"
          value={query}
          onChange={(e) => {
            setQuery(e.target.value);
            setPage(1);
          }}
          data-testid="tower-search"
        />
        <LacGrid testId="tower-table" rows={rows} rowKey={(t, i) => `${t.id}:${i}`} sort={sort} onSort={onSort} columns={TABLE_COLUMNS} />
        <Pager page={current} pages={pages} onPage={setPage} total={order.length} unit="towers" />
      </LacSection>
    </div>
  );
}
