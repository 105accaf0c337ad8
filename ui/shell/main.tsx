import { createRoot } from 'react-dom/client';

// Placeholder page until the interface frame lands: shows the host version.
function Placeholder() {
  return <div id="placeholder">Kestrium</div>;
}

createRoot(document.getElementById('root')!).render(<Placeholder />);
