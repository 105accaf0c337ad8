import { version } from '../package.json';

/** The build's own version, shown when the host cannot be asked. */
export const BUILD_VERSION: string = version;
