import type { ComponentType, ReactNode } from 'react';
import { ThemeProvider } from '../base/ThemeProvider';
import { ToastProvider } from '../base/ToastProvider';
import { LACProvider } from '../location';
import { CDRProvider } from '../cdr';
import { FaceMatchingProvider } from '../media/FaceMatchingProvider';
import { ImageForensicsProvider } from '../media/ImageForensicsProvider';
import { IPDRProvider } from '../ipdr';
import { SMSProvider } from '../sms';
import { InvestigationFileProvider } from '../suspects/InvestigationFileContext';
import { WatchlistProvider } from '../suspects/WatchlistContext';
import { BkashProvider, NagadProvider, RoketProvider } from '../mobile_money';
import { VoIPProvider, WhatsAppProvider } from '../chat_voip';

type Provider = ComponentType<{ children: ReactNode }>;

// The store providers, outermost first. A store may use only the stores above
// it in this list. To add a store, import its provider and put it on its own
// line in its slot below (keep the order; leave the other slots alone).
const providerStack: Provider[] = [
  // slot: LAC/cell store, which also owns the tower database (ui/location)
  LACProvider,
  ThemeProvider,
  ToastProvider,
  // slot: investigation files (ui/suspects)
  InvestigationFileProvider,
  // slot: suspect watchlist (ui/suspects)
  WatchlistProvider,
  // slot: face matching (ui/media)
  FaceMatchingProvider,
  // slot: image forensics (ui/media)
  ImageForensicsProvider,
  // slot: CDR store (ui/cdr)
  CDRProvider,
  // slot: IPDR store (ui/ipdr)
  IPDRProvider,
  // slot: SMS store (ui/sms)
  SMSProvider,
  // slot: Nagad store (ui/mobile_money)
  NagadProvider,
  // slot: bKash store (ui/mobile_money)
  BkashProvider,
  // slot: Roket store (ui/mobile_money)
  RoketProvider,
  // slot: VoIP store (ui/chat_voip)
  VoIPProvider,
  // slot: WhatsApp chat exports (ui/chat_voip)
  WhatsAppProvider,
];

export function AppProviders({ children }: { children: ReactNode }) {
  return providerStack.reduceRight<ReactNode>((inner, P) => <P>{inner}</P>, children);
}
