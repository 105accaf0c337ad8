import type { ComponentType } from 'react';

/** What the frame hands to every view it draws. */
export interface ViewProps {
  /** The id the view is drawn for (several ids may share one view). */
  currentViewId: string;
  /** Changes the content view only (the main tab stays). */
  setActiveView: (viewId: string) => void;
  /** Changes the content view, and the main tab too when the id is a main tab. */
  navigateToView: (viewId: string) => void;
}

/** Loads a view's component on first use; lets a subsystem choose its own chunks. */
export type ViewLoader = () => Promise<ComponentType<ViewProps>>;

/** What a subsystem's `views.ts` exports as `views`. */
export type ViewLoaders = Record<string, ViewLoader>;

/** Sidebar upload panel slots, in the order of the "File Management" sections. */
export type UploadPanelId = 'cdr' | 'ipdr' | 'lac' | 'sms' | 'voip' | 'nagad' | 'bkash' | 'roket' | 'whatsapp';

export interface UploadPanelProps {
  /** Called after records were added: moves the frame to the given tab and view. */
  onUploadSuccess: (mainTab: string, contentView: string) => void;
}

export type UploadPanelLoader = () => Promise<ComponentType<UploadPanelProps>>;

/** What `ui/import/uploadPanels.ts` exports as `uploadPanels`. */
export type UploadPanelLoaders = Partial<Record<UploadPanelId, UploadPanelLoader>>;
