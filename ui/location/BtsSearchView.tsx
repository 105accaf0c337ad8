// "BTS Location Search": a cell site by LAC and cell id from the tower
// database, or any place by address through the geocoder, shown on the map.
import { useState, type KeyboardEvent } from 'react';
import type { ViewProps } from '../base/viewTypes';
import { defaultMapCenter, MapView, TowerReloadBanner, type MapMarker } from '../maps';
import { geocodePlace } from './geocoder';
import { useLACContext } from './LACContext';
import './movementViews.css';

type Mode = 'lac_cell' | 'address';
interface Found {
  lat: number;
  lng: number;
  address: string;
  lacCellId?: string;
}

const coordText = (r: Found) => `${r.lat.toFixed(6)}, ${r.lng.toFixed(6)}`;
const isNum = (v: unknown): v is number => typeof v === 'number' && !Number.isNaN(v);

export function BtsSearchView(_props: ViewProps) {
  const { getTowerInfo, towerDatabase } = useLACContext();
  const [mode, setMode] = useState<Mode>('lac_cell');
  const [lac, setLac] = useState('');
  const [cell, setCell] = useState('');
  const [place, setPlace] = useState('');
  const [result, setResult] = useState<Found | null>(null);
  const [message, setMessage] = useState('');
  const [copied, setCopied] = useState('');
  const [searching, setSearching] = useState(false);

  const reset = () => {
    setLac('');
    setCell('');
    setPlace('');
    setResult(null);
    setMessage('');
    setCopied('');
  };
  const switchTo = (m: Mode) => {
    setMode(m);
    reset();
  };

  const searchCell = () => {
    const l = lac.trim();
    const c = cell.trim();
    setResult(null);
    setCopied('');
    if (!l || !c) {
      setMessage('LAC এবং Cell ID উভয় দিন।');
      return;
    }
    const tower = getTowerInfo(l, c);
    if (tower && isNum(tower.latitude) && isNum(tower.longitude)) {
      setMessage('');
      setResult({ lat: tower.latitude, lng: tower.longitude, address: tower.address || `LAC: ${l}, Cell: ${c}`, lacCellId: `${l}-${c}` });
    } else {
      setMessage(`Tower Database এ LAC ${l} ও Cell ${c} খুঁজে পাওয়া যায়নি। public/tower-database/ ফোল্ডারে JSON ফাইল চেক করুন।`);
    }
  };

  const searchPlace = async () => {
    const text = place.trim();
    setResult(null);
    setCopied('');
    if (!text) {
      setMessage('ঠিকানা বা স্থানের নাম দিন।');
      return;
    }
    setSearching(true);
    setMessage('');
    try {
      const r = await geocodePlace(text);
      if (r.kind === 'found') setResult({ lat: r.lat, lng: r.lng, address: r.address });
      else if (r.kind === 'none') setMessage(`"${text}" এর জন্য কোন ফলাফল পাওয়া যায়নি।`);
      else if (r.kind === 'off') setMessage(`${r.reason} LAC-Cell দিয়ে খোঁজা চালু আছে।`);
      else {
        console.error('Geocoding failed:', r.reason);
        setMessage('খোঁজার সময় ত্রুটি হয়েছে। ইন্টারনেট সংযোগ চেক করুন।');
      }
    } finally {
      setSearching(false);
    }
  };

  const search = () => (mode === 'lac_cell' ? searchCell() : void searchPlace());
  const empty = mode === 'lac_cell' ? !lac.trim() || !cell.trim() : !place.trim();
  const onEnter = (e: KeyboardEvent) => {
    if (e.key === 'Enter' && !searching) search();
  };
  const copy = async () => {
    if (!result) return;
    try {
      await navigator.clipboard.writeText(coordText(result));
      setCopied('কোঅর্ডিনেট কপি হয়েছে!');
    } catch (e) {
      console.error('Copy failed:', e);
    }
  };
  const openGoogleMaps = () => {
    if (!result) return;
    const q = encodeURIComponent(`${result.lat},${result.lng}`);
    window.open(`https://www.google.com/maps?q=${q}`, '_blank', 'noopener,noreferrer');
  };

  const markers: MapMarker[] = result
    ? [{ lat: result.lat, lng: result.lng, radius: 12, color: '#2563eb', borderColor: '#ffffff', borderWidth: 2, popup: [result.lacCellId ?? 'Location', result.address, coordText(result)] }]
    : [];

  return (
    <div className="lacv-view" data-testid="bts-search-view">
      <header>
        <h2> BTS Location Search</h2>
        <p className="mv-muted">Tower Database থেকে LAC-Cell ID দিয়ে অথবা ঠিকানা দিয়ে লোকেশন খুঁজুন — কোন API কী লাগে না।</p>
      </header>
      <section className="card">
        <div className="mv-modes" role="tablist">
          <button type="button" role="tab" aria-selected={mode === 'lac_cell'} className={`lacv-tab${mode === 'lac_cell' ? ' active' : ''}`} onClick={() => switchTo('lac_cell')}>
            {' LAC-Cell দিয়ে খোঁজা'}
          </button>
          <button type="button" role="tab" aria-selected={mode === 'address'} className={`lacv-tab${mode === 'address' ? ' active' : ''}`} onClick={() => switchTo('address')}>
            {' ঠিকানা দিয়ে খোঁজা'}
          </button>
        </div>
        {mode === 'lac_cell' && towerDatabase.length === 0 && <TowerReloadBanner />}
        <div className="lacv-fields" style={{ marginTop: '0.75rem' }}>
          {mode === 'lac_cell' ? (
            <>
              <label>
                LAC
                <input value={lac} placeholder="যেমন: 00131" onChange={(e) => setLac(e.target.value)} onKeyDown={onEnter} data-testid="bts-lac" />
              </label>
              <label>
                Cell ID
                <input value={cell} placeholder="যেমন: 20491" onChange={(e) => setCell(e.target.value)} onKeyDown={onEnter} data-testid="bts-cell" />
              </label>
            </>
          ) : (
            <span className="mv-search-box">
              <input
                value={place}
                placeholder="ঠিকানা, স্থানের নাম বা স্থানাঙ্ক দিন..."
                onChange={(e) => setPlace(e.target.value)}
                onKeyDown={onEnter}
                size={40}
                data-testid="bts-place"
              />
              {place && (
                <button type="button" className="btn btn-small" aria-label="Clear" onClick={() => setPlace('')}>×</button>
              )}
            </span>
          )}
          <button type="button" className="btn btn-primary" disabled={searching || empty} onClick={search}>খোঁজুন</button>
          <button type="button" className="btn" onClick={reset}>Reset</button>
        </div>
      </section>
      {message && <p className="lacv-warning" role="alert" data-testid="bts-message">{message}</p>}
      <div className="mv-grid">
        <section className="card mv-result" data-testid="bts-result">
          {result ? (
            <>
              <strong>লোকেশন পাওয়া গেছে:</strong>
              <span>{result.address}</span>
              <span className="mv-result-coords">{coordText(result)}</span>
              {result.lacCellId && <span>{`LAC-Cell: ${result.lacCellId}`}</span>}
              <div className="lacv-actions">
                <button type="button" className="btn btn-small" onClick={() => void copy()}>{' কপি করুন'}</button>
                <button type="button" className="btn btn-small" onClick={openGoogleMaps}>{' Google Maps এ খুলুন'}</button>
              </div>
              {copied && <span className="mv-muted">{copied}</span>}
            </>
          ) : searching ? (
            <span className="mv-muted">খোঁজা হচ্ছে...</span>
          ) : (
            <div className="mv-ready">
              <strong>খোঁজার জন্য প্রস্তুত</strong>
              <p>{mode === 'lac_cell' ? 'LAC ও Cell ID দিন অথবা ঠিকানা দিয়ে খোঁজুন।' : 'ঠিকানা বা স্থানের নাম দিন।'}</p>
            </div>
          )}
        </section>
        <section className="card mv-map-card">
          <MapView
            className="mv-map"
            label="BTS location map"
            center={result ? { lat: result.lat, lng: result.lng } : defaultMapCenter}
            zoom={14}
            markers={markers}
          />
        </section>
      </div>
    </div>
  );
}
