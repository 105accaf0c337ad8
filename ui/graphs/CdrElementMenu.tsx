// The right-click menu of a call-network node or link: hide it (or the
// whole selection), rename, recolour or re-icon it, through the CDR store.
import { ColorPicker, FloatingBox, IconPicker, MenuItem, type MenuPlace } from './GraphMenus';
import type { CdrGraphSource } from './useCdrGraphSource';

export type CdrElementMenuState =
  | { kind: 'node'; at: MenuPlace; id: string; label: string; sub?: 'color' | 'icon' }
  | { kind: 'edge'; at: MenuPlace; id: string; sub?: 'color' };

export function CdrElementMenu({ menu, src, selected, onMenu, onHideSelected, onRename }: {
  menu: CdrElementMenuState;
  src: CdrGraphSource;
  /** Elements selected now: more than one offers to hide them all. */
  selected: number;
  onMenu: (menu: CdrElementMenuState | null) => void;
  onHideSelected: () => void;
  onRename: (id: string, at: MenuPlace) => void;
}) {
  if (menu.kind === 'node') {
    return (
      <FloatingBox at={menu.at} label="Node menu">
        <div className="graph-menu-title">Node: {menu.label}</div>
        {selected > 1 ? (
          <MenuItem onClick={onHideSelected}>Hide Selected ({selected})</MenuItem>
        ) : (
          <MenuItem onClick={() => { src.hideNode(menu.id); onMenu(null); }}>Hide Node</MenuItem>
        )}
        <MenuItem onClick={() => onRename(menu.id, menu.at)}>Rename Node</MenuItem>
        <MenuItem onClick={() => onMenu({ ...menu, sub: menu.sub === 'color' ? undefined : 'color' })}>Change Color</MenuItem>
        {menu.sub === 'color' && (
          <ColorPicker title="Select Node Color" onPick={(c) => { src.setCustomNodeColor(menu.id, c); onMenu(null); }}
            onReset={() => { src.removeCustomNodeColor(menu.id); onMenu(null); }} />
        )}
        <MenuItem onClick={() => onMenu({ ...menu, sub: menu.sub === 'icon' ? undefined : 'icon' })}>Change Icon</MenuItem>
        {menu.sub === 'icon' && (
          <IconPicker title="Select Base Icon" onPick={(i) => { src.setCustomNodeBaseIcon(menu.id, i); onMenu(null); }}
            onRemove={() => { src.removeCustomNodeBaseIcon(menu.id); onMenu(null); }} />
        )}
      </FloatingBox>
    );
  }
  return (
    <FloatingBox at={menu.at} label="Edge menu">
      <div className="graph-menu-title">Edge Actions</div>
      {selected > 1 ? (
        <MenuItem onClick={onHideSelected}>Hide Selected ({selected})</MenuItem>
      ) : (
        <MenuItem onClick={() => { src.hideEdge(menu.id); onMenu(null); }}>Hide Edge</MenuItem>
      )}
      <MenuItem onClick={() => onMenu({ ...menu, sub: menu.sub === 'color' ? undefined : 'color' })}>Change Color</MenuItem>
      {menu.sub === 'color' && (
        <ColorPicker title="Select Edge Color" onPick={(c) => { src.setCustomEdgeColor(menu.id, c); onMenu(null); }}
          onReset={() => { src.removeCustomEdgeColor(menu.id); onMenu(null); }} />
      )}
    </FloatingBox>
  );
}
