import type { ViewLoaders } from '../base/viewTypes';

// Views of the face recognition and image forensics folder. Each family
// loads in its own chunk on first use.
export const views: ViewLoaders = {
  faceMatching: () => import('./FaceMatchingView').then((m) => m.FaceMatchingView),
  imageForensics: () => import('./ImageForensicsView').then((m) => m.ImageForensicsView),
  suspectRecognition: () => import('./SuspectRecognitionView').then((m) => m.SuspectRecognitionView),
};
