// Simple place of the support widget; its own change replaces this file.
export function SupportWidget(_props: { currentView: string }) {
  return null;
}
