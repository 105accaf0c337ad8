// Runs the VoIP and voice benchmark from the interface project (plain
// object: this file sits outside ui/).
import { fileURLToPath } from 'node:url';

export default {
  root: fileURLToPath(new URL('../ui', import.meta.url)),
  test: {
    include: ['chat_voip/testing/chatVoipBench.run.ts'],
    environment: 'node',
    testTimeout: 900_000,
  },
};
