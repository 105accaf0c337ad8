// The tower list every record store places its events on. The LAC store loads
// and owns it (location's LACProvider provides it); the CDR store and the map
// banners read it from here, below both, so neither reaches into the other.
import { createContext, useContext } from 'react';
import type { TowerRecord } from './towerDatabase';
import type { TowerIndex } from './towerIndex';
import type { TowerList } from './towerList';

export interface TowerListValue {
  /** The tower list; read a tower by position (`at`), or a field without making the tower (`towerField`). */
  towerDatabase: TowerList;
  towerIndex: TowerIndex;
  /** Makes `towers` the tower list; `index`, when given, must be one built for exactly that list. */
  loadTowerDatabase: (towers: TowerList, index?: TowerIndex) => void;
  /** Empties the tower list; no automatic load fills it again afterwards. */
  clearTowerDatabase: () => void;
  /** The list is empty because the user cleared it (until another list is loaded). */
  towersCleared: boolean;
  getTowerInfo: (lac: unknown, ci: unknown) => TowerRecord | undefined;
}

export const TowerListContext = createContext<TowerListValue | null>(null);

export function useTowerList(): TowerListValue {
  const value = useContext(TowerListContext);
  if (!value) throw new Error('useTowerList must be used within a LACProvider');
  return value;
}
