import { FrameModal, NotInThisBuild } from '../base/FrameModal';

// Simple place of the dialog; its own change replaces this file.
export function ReportGeneratorDialog({ isOpen, onClose }: { isOpen: boolean; onClose: () => void; currentView?: string }) {
  if (!isOpen) return null;
  return (
    <FrameModal title="Generate Report" onClose={onClose}>
      <NotInThisBuild />
    </FrameModal>
  );
}
