// The file tabs of a record workspace: shown while more than one file is
// selected, one tab per file, the active one marked. Each folder passes its
// own class names and label text (its CSS lays the tabs out).
export interface FileTabsProps<F extends { id: string }> {
  files: readonly F[];
  activeId: string | null;
  onActive: (id: string) => void;
  /** The text before the tabs ("Select File to View:"). */
  label: string;
  /** The folder's classes of the row, the label and a tab (the active tab adds `active`). */
  classes: { bar: string; label: string; tab: string };
  tabText: (file: F) => string;
  /** Each tab carries `data-file-tab` with its file's id (tests find it by it). */
  dataFileTab?: boolean;
}

export function FileTabs<F extends { id: string }>({ files, activeId, onActive, label, classes, tabText, dataFileTab = false }: FileTabsProps<F>) {
  if (files.length < 2) return null;
  return (
    <div className={classes.bar} role="tablist">
      <span className={classes.label}>{label}</span>
      {files.map((f) => (
        <button key={f.id} type="button" role="tab" aria-selected={f.id === activeId}
          className={f.id === activeId ? `${classes.tab} active` : classes.tab} data-file-tab={dataFileTab ? f.id : undefined}
          onClick={() => onActive(f.id)}>
          {tabText(f)}
        </button>
      ))}
    </div>
  );
}
