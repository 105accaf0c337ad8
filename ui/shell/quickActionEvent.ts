// Views ask the frame to run one of its quick actions (the dashboard's
// "Upload CDR" opens the sidebar exactly as the palette's "upload" does).
export const QUICK_ACTION_EVENT = 'vantrelQuickAction';

export function requestQuickAction(id: string, viewId?: string): void {
  window.dispatchEvent(new CustomEvent(QUICK_ACTION_EVENT, { detail: { id, viewId } }));
}
