// Where the WhatsApp views read the loaded chat exports from.
import { useCDRContext } from '../cdr';
import type { WhatsAppFile } from './whatsAppRecords';

export function useWhatsAppFiles(): WhatsAppFile[] {
  return useCDRContext().whatsappFiles;
}
