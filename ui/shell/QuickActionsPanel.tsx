// Simple place of the quick-actions palette; its own change replaces this file.
export interface QuickActionsPanelProps {
  onAction: (actionId: string, viewId?: string) => void;
  sidebarOpen: boolean;
  currentView: string;
}

export function QuickActionsPanel(_props: QuickActionsPanelProps) {
  return null;
}
