// The case-file store: inside the desktop host the case database the data
// configuration names (hostCaseList.ts); in a plain browser the maker's
// service by device, local storage as the fallback (syncedList.ts).
import { useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { SyncedList } from './syncedList';
import { HostCaseList, type CaseList } from './hostCaseList';
import { caseFileTable } from './hostTables';
import { moveKeptCaseDataOnce } from './caseDataMove';
import { useCaseListLife } from './useCaseListLife';
import { pendingWrites } from './pendingWrites';
import { getInvoke, isDesktopApp } from '../base/bridge';
import { completeNewFile, normalizeInvestigationFile } from './investigationFiles';
import type { InvestigationFile } from '../records/investigationFileTypes';
import { InvestigationFileContext, type InvestigationFileContextValue } from '../records/watchStores';
import {
  createRemoteInvestigationFile,
  deleteRemoteInvestigationFile,
  fetchRemoteInvestigationFiles,
  getDeviceId,
  updateRemoteInvestigationFile,
} from './remoteService';

export const INVESTIGATION_FILES_STORAGE_KEY = 'investigationFiles';

export {
  useInvestigationFileContext, useOptionalInvestigationFiles, type InvestigationFileContextValue,
} from '../records/watchStores';

export function createInvestigationFileList(): SyncedList<InvestigationFile> {
  return new SyncedList<InvestigationFile>({
    localKey: INVESTIGATION_FILES_STORAGE_KEY,
    table: 'caseFiles',
    normalize: normalizeInvestigationFile,
    getDeviceId,
    fetchRemote: fetchRemoteInvestigationFiles,
    upload: (f) => createRemoteInvestigationFile(f.id, f, false),
    create: (f) => createRemoteInvestigationFile(f.id, f, f.isShared ?? false),
    update: (f) => updateRemoteInvestigationFile(f.id, f, f.isShared),
    remove: deleteRemoteInvestigationFile,
  });
}

/** The case files on the host's database. */
export function createHostInvestigationFileList(pollMs?: number): HostCaseList<InvestigationFile> {
  return new HostCaseList(caseFileTable, getInvoke, {
    pollMs,
    beforeFirstRead: async () => {
      const invoke = await getInvoke();
      if (invoke) await moveKeptCaseDataOnce(invoke);
    },
  });
}

export function InvestigationFileProvider({
  children,
  list,
}: {
  children: ReactNode;
  list?: CaseList<InvestigationFile>;
}) {
  const [store] = useState<CaseList<InvestigationFile>>(
    () => list ?? (isDesktopApp() ? createHostInvestigationFileList() : createInvestigationFileList()),
  );
  useCaseListLife(store);
  const files = useSyncExternalStore(store.subscribe, store.getItems, store.getItems);
  const saveStatus = useSyncExternalStore(store.subscribe, store.getStatus, store.getStatus);

  const value = useMemo<InvestigationFileContextValue>(
    () => ({
      investigationFiles: files,
      addFile: async (fields) => {
        const file = completeNewFile(fields);
        await store.add(file);
        return file;
      },
      updateFile: (id, changes) =>
        store.applyUpdate(id, (old) => ({ ...old, ...changes, id: old.id, updatedAt: new Date().toISOString() })),
      deleteFile: (id) => store.remove(id),
      saveStatus,
      resolveConflict: async (seq, keep) => {
        if (store.resolve) await store.resolve(seq, keep);
      },
      discardChange: (seq) => (store.discard ? store.discard(seq) : pendingWrites.drop(seq)),
    }),
    [files, store, saveStatus],
  );
  return <InvestigationFileContext.Provider value={value}>{children}</InvestigationFileContext.Provider>;
}
