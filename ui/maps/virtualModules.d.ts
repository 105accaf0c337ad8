declare module 'virtual:region-borders' {
  const borders: import('./regionBorders').RegionBorders;
  export default borders;
}
