import { describe, expect, it } from 'vitest';
import { connectionState, isLoopbackUrl } from './serviceReach';

describe('connectionState', () => {
  it.each([
    ['http://127.0.0.1:8787/api', true, 'development'],
    ['http://127.0.0.1:8787/api', false, 'development'],
    ['http://localhost:9000/api', true, 'development'],
    ['http://[::1]:9000/api', true, 'development'],
    ['https://kestrium.vantrel.com/api', true, 'online'],
    ['https://kestrium.vantrel.com/api', false, 'offline'],
    ['https://127.0.0.1.example.com/api', true, 'online'],
    ['not a url', true, 'online'],
  ])('%s with the network %s is %s', (url, up, state) => {
    expect(connectionState(up as boolean, url as string)).toBe(state);
  });

  it('knows the loopback range only', () => {
    expect(isLoopbackUrl('http://127.4.5.6/')).toBe(true);
    expect(isLoopbackUrl('http://10.0.0.1/')).toBe(false);
  });
});
