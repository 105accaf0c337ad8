// Set by the build from the project's one version (ui/productVersion.ts).
declare const __KESTRIUM_VERSION__: string;

/** The build's own version, shown when the host cannot be asked. */
export const BUILD_VERSION: string = __KESTRIUM_VERSION__;
