// One field of each row of a store's list, read without making the row's
// record where the store keeps its records so: a LAC list from its files'
// columns, a CDR list beneath its placement (the placed fields from the
// tower's columns). Any other list is read record by record. For the passes
// shared by the LAC, CDR and SMS views (the same-number scan).
import { fieldReader, type CdrRecord } from '../cdr';
import type { LacRecord } from './lacRecord';
import { lacFieldReader } from './lacRows';

/** A reader of `field` of each row of `list`, by place. */
export function listFieldReader(list: readonly unknown[], field: string): (i: number) => unknown {
  return lacFieldReader(list as readonly LacRecord[], field) ?? fieldReader(list as readonly CdrRecord[], field);
}
