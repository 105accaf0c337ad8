// Every record store the profiler and the case report read, for view tests.
import type { ReactNode } from 'react';
import { LACProvider } from '../../location';
import { CDRProvider } from '../../cdr';
import { IPDRProvider } from '../../ipdr';
import { SMSProvider } from '../../sms';
import { BkashProvider, NagadProvider, RoketProvider } from '../../mobile_money';
import { VoIPProvider } from '../../chat_voip';

export function RecordStores({ children }: { children: ReactNode }) {
  return (
    <LACProvider towerLoader={async () => []}>
      <CDRProvider>
        <IPDRProvider>
          <SMSProvider>
            <NagadProvider>
              <BkashProvider>
                <RoketProvider>
                  <VoIPProvider>{children}</VoIPProvider>
                </RoketProvider>
              </BkashProvider>
            </NagadProvider>
          </SMSProvider>
        </IPDRProvider>
      </CDRProvider>
    </LACProvider>
  );
}
