import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { regionBordersPlugin } from './maps/regionBorders';

// Unit tests sit beside the code. Files that depend on the local time zone
// end in `.tz.test.ts(x)`; scripts/test runs them under a second zone too.
export default defineConfig({
  plugins: [react(), regionBordersPlugin()],
  test: {
    include: ['{shell,import,cdr,location,maps,tools,graphs,sms,ipdr,mobile_money,fraud,chat_voip,suspects,media,online}/**/*.test.{ts,tsx}'],
    environment: 'node',
    pool: 'forks',
  },
});
