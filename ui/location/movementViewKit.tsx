// Pieces the movement views share: a list that lays out only the rows in
// sight (event lists run to hundreds of thousands), the map card, and the two
// side by side (the list of stops and the map they draw).
import { useState, type ReactNode } from 'react';
import { FullPageMap, FullPageMapButtons, MapView, type MapExportScale, type MapViewProps } from '../maps';
import './movementViews.css';

/** Above this many rows a list lays out only what is in sight. */
export const LAZY_LIST_FROM = 100;

export function LazyList<T>({
  items, rowHeight, height, render, testId, ordered,
}: {
  items: readonly T[];
  rowHeight: number;
  height: number;
  render: (item: T, index: number) => ReactNode;
  testId?: string;
  ordered?: boolean;
}) {
  const [top, setTop] = useState(0);
  const lazy = items.length > LAZY_LIST_FROM;
  const first = lazy ? Math.max(0, Math.floor(top / rowHeight) - 5) : 0;
  const last = lazy ? Math.min(items.length, Math.ceil((top + height) / rowHeight) + 5) : items.length;
  const rows: ReactNode[] = [];
  for (let i = first; i < last; i++) {
    rows.push(
      <li key={i} className="mv-row" style={{ height: rowHeight, top: lazy ? i * rowHeight : undefined }} data-index={i}>
        {render(items[i], i)}
      </li>,
    );
  }
  const List = ordered ? 'ol' : 'ul';
  return (
    <div className="mv-list" style={{ maxHeight: height }} onScroll={(e) => setTop(e.currentTarget.scrollTop)} data-testid={testId} data-count={items.length}>
      <List className={lazy ? 'mv-list-inner mv-lazy' : 'mv-list-inner'} style={lazy ? { height: items.length * rowHeight } : undefined}>
        {rows}
      </List>
    </div>
  );
}

export function Dot({ color }: { color: string }) {
  return <span className="mv-dot" style={{ background: color }} aria-hidden="true" />;
}

/**
 * The map card of a movement view: the map, its full-page and export buttons,
 * and the full-page map they open (with the export scale it keeps).
 */
export interface MovementMapCardProps {
  map: MapViewProps;
  /** The map's accessible name. */
  label: string;
  /** The full-page map's title. */
  title: string;
  canExport: boolean;
  pngPdfName: string;
  kmlName: string;
  kml: () => string;
  /** Controls the full-page bar repeats from the view. */
  extra?: ReactNode;
}

export function MovementMapCard({ map, label, title, canExport, pngPdfName, kmlName, kml, extra }: MovementMapCardProps) {
  const [fullPage, setFullPage] = useState(false);
  const [scale, setScale] = useState<MapExportScale>(2);
  return (
    <>
      <section className="card mv-map-card">
        <div className="lacv-section-head">
          <h3>Map</h3>
          <FullPageMapButtons onOpen={() => setFullPage(true)} canExport={canExport} />
        </div>
        <MapView {...map} className="mv-map" label={label} />
      </section>
      {fullPage && (
        <FullPageMap
          title={title}
          onClose={() => setFullPage(false)}
          map={map}
          pngPdfName={pngPdfName}
          kmlName={kmlName}
          kml={kml}
          scale={scale}
          onScaleChange={setScale}
          canExport={canExport}
          extra={extra}
        />
      )}
    </>
  );
}

/**
 * The body of a movement view: the list of its stops (a heading, a note
 * beside it, the empty text while there are none) and the map beside it.
 */
export function MovementPanels<T>({ heading, note, headingTestId, emptyText, list, map }: {
  heading: string;
  note?: ReactNode;
  headingTestId?: string;
  emptyText: string;
  list: { items: readonly T[]; rowHeight: number; render: (item: T, index: number) => ReactNode; testId: string; ordered?: boolean };
  map: MovementMapCardProps;
}) {
  return (
    <div className="mv-grid">
      <section className="card">
        <h3 data-testid={headingTestId}>
          {heading}
          {note && <span className="mv-muted">{note}</span>}
        </h3>
        {list.items.length === 0 ? <p className="mv-muted">{emptyText}</p> : <LazyList height={480} {...list} />}
      </section>
      <MovementMapCard {...map} />
    </div>
  );
}
