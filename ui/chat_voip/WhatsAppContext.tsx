// WhatsApp store: the chat exports the investigator loads (memory only).
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import type { WhatsAppFile, WhatsAppMessage } from './whatsAppRecords';

export interface WhatsAppContextValue {
  whatsappFiles: WhatsAppFile[];
  addWhatsAppFile: (file: WhatsAppFile) => void;
  removeWhatsAppFile: (id: string) => void;
  updateWhatsAppFileSourceName: (id: string, name: string) => void;
  updateWhatsAppFileMessages: (id: string, messages: WhatsAppMessage[], rawText?: string) => void;
}

const WhatsAppContext = createContext<WhatsAppContextValue | null>(null);

export function useWhatsAppContext(): WhatsAppContextValue {
  const value = useContext(WhatsAppContext);
  if (!value) throw new Error('useWhatsAppContext must be used within a WhatsAppProvider');
  return value;
}

/** Where the WhatsApp views read the loaded chat exports from. */
export function useWhatsAppFiles(): WhatsAppFile[] {
  return useWhatsAppContext().whatsappFiles;
}

export function WhatsAppProvider({ children }: { children: ReactNode }) {
  const [whatsappFiles, setWhatsappFiles] = useState<WhatsAppFile[]>([]);
  const addWhatsAppFile = useCallback((file: WhatsAppFile) => setWhatsappFiles((l) => [...l, file]), []);
  const removeWhatsAppFile = useCallback((id: string) => setWhatsappFiles((l) => l.filter((f) => f.id !== id)), []);
  const updateWhatsAppFileSourceName = useCallback(
    (id: string, name: string) => setWhatsappFiles((l) => l.map((f) => (f.id === id ? { ...f, sourceName: name } : f))),
    [],
  );
  const updateWhatsAppFileMessages = useCallback(
    (id: string, messages: WhatsAppMessage[], rawText?: string) =>
      setWhatsappFiles((l) =>
        l.map((f) => (f.id === id ? { ...f, messages, rawText: rawText === undefined ? f.rawText : rawText } : f)),
      ),
    [],
  );
  const value = useMemo<WhatsAppContextValue>(
    () => ({ whatsappFiles, addWhatsAppFile, removeWhatsAppFile, updateWhatsAppFileSourceName, updateWhatsAppFileMessages }),
    [whatsappFiles, addWhatsAppFile, removeWhatsAppFile, updateWhatsAppFileSourceName, updateWhatsAppFileMessages],
  );
  return <WhatsAppContext.Provider value={value}>{children}</WhatsAppContext.Provider>;
}
