import { FrameModal, NotInThisBuild } from '../base/FrameModal';

export interface BookmarkManagerDialogProps {
  isOpen: boolean;
  onClose: () => void;
  onNavigateToView: (viewId: string, bookmarkId: string) => void;
  currentView: string;
  currentViewTitle: string;
}

// Simple place of the dialog; its own change replaces this file.
export function BookmarkManagerDialog({ isOpen, onClose }: BookmarkManagerDialogProps) {
  if (!isOpen) return null;
  return (
    <FrameModal title="Bookmark Management" onClose={onClose}>
      <NotInThisBuild />
    </FrameModal>
  );
}
