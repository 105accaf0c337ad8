// The media subsystem's public file: the face-matching store and its types (never its views).
export * from './FaceMatchingProvider';
export * from './faceTypes';
export * from './faceProfileStore';
