// The tower list every record store places its events on. The LAC store loads
// and owns it (location's LACProvider provides it); the CDR store and the map
// banners read it from here, below both, so neither reaches into the other.
import { createContext, useContext } from 'react';
import type { TowerRecord } from './towerDatabase';
import type { TowerIndex } from './towerIndex';

export interface TowerListValue {
  towerDatabase: TowerRecord[];
  towerIndex: TowerIndex;
  /** Makes `towers` the tower list; `index`, when given, must be one built for exactly that list. */
  loadTowerDatabase: (towers: TowerRecord[], index?: TowerIndex) => void;
  clearTowerDatabase: () => void;
  getTowerInfo: (lac: unknown, ci: unknown) => TowerRecord | undefined;
}

export const TowerListContext = createContext<TowerListValue | null>(null);

export function useTowerList(): TowerListValue {
  const value = useContext(TowerListContext);
  if (!value) throw new Error('useTowerList must be used within a LACProvider');
  return value;
}
