import { FrameModal, NotInThisBuild } from '../base/FrameModal';

// Simple place of the dialog; its own change replaces this file.
export function ExportDialog({ isOpen, onClose }: { isOpen: boolean; onClose: () => void; currentView?: string }) {
  if (!isOpen) return null;
  return (
    <FrameModal title="Export Data" onClose={onClose}>
      <NotInThisBuild />
    </FrameModal>
  );
}
