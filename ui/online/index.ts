// The online subsystem's public file: the AI client and the service address (never its views).
export * from './aiClient';
export * from './aiErrors';
export * from './unwrapJsonFence';
export * from './aiJsonAnswers';
export * from './remoteApiBaseUrl';
