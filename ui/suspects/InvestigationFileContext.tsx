// The case-file store: kept on the maker's service by device, local storage
// as the fallback (see syncedList.ts).
import { useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { SyncedList } from './syncedList';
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
    normalize: normalizeInvestigationFile,
    getDeviceId,
    fetchRemote: fetchRemoteInvestigationFiles,
    upload: (f) => createRemoteInvestigationFile(f.id, f, false),
    create: (f) => createRemoteInvestigationFile(f.id, f, f.isShared ?? false),
    update: (f) => updateRemoteInvestigationFile(f.id, f, f.isShared),
    remove: deleteRemoteInvestigationFile,
  });
}

export function InvestigationFileProvider({
  children,
  list,
}: {
  children: ReactNode;
  list?: SyncedList<InvestigationFile>;
}) {
  const [store] = useState(() => list ?? createInvestigationFileList());
  useEffect(() => {
    void store.start();
  }, [store]);
  const files = useSyncExternalStore(store.subscribe, store.getItems, store.getItems);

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
    }),
    [files, store],
  );
  return <InvestigationFileContext.Provider value={value}>{children}</InvestigationFileContext.Provider>;
}
