// A small case for the crash and reload checks: a CDR whose two cells exist
// only in the dropped tower list (its last row a duplicate of the first), a chat export whose dates are day first,
// and that tower list. Shared by the Chromium flow and the desktop check.
import { fileOf, type DropFile } from './dropFiles';

export const PLACED_CDR: DropFile = fileOf('placed.csv', Buffer.from(
  'START_DTTIME,APARTY,BPARTY,CALL_DURATION,USAGE_TYPE,LACSTARTA,CISTARTA,ADDRESS\n'
  + '2026-03-06 10:15:00,8801711223344,8801819556677,60,MOC,4242,90901,\n'
  + '2026-03-06 11:20:00,8801711223344,8801819556677,30,MOC,4242,90902,\n'
  + '2026-03-06 10:15:00,8801711223344,8801819556677,60,MOC,4242,90901,\n',
));

/** Addresses only the dropped list knows: a record shows one only when it sits on that list's tower. */
export const DROPPED_ONLY_SITES = ['Dropped List Site A', 'Dropped List Site B'];

export const TOWER_LIST: DropFile = fileOf('towers.csv', Buffer.from(
  'LAC,CI,Latitude,Longitude,Address\n'
  + `4242,90901,23.7001,90.3001,${DROPPED_ONLY_SITES[0]}\n`
  + `4242,90902,23.7002,90.3002,${DROPPED_ONLY_SITES[1]}\n`,
));

export const CHAT: DropFile = fileOf('chat.txt', Buffer.from(
  '31/12/25, 22:15 - Rahim: hello\n02/01/26, 09:00 - Karim: happy new year\n',
));

/** The toast of the chat's drop, and again after a restore: the same date order. */
export const CHAT_TOAST = 'Chat loaded: chat.txt: dates read day first (31/12/2024)';

export const TOWER_ZONE = '[data-testid="tower-list-zone"] .upload-dropzone';
