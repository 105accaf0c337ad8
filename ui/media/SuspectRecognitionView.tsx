import { ScanFace } from 'lucide-react';
import './faceMatching.css';

// Reachable from no menu; face search itself lives in the face matching view.
export function SuspectRecognitionView() {
  return (
    <div className="face-matching">
      <section className="fm-card">
        <h3>
          <ScanFace size={18} aria-hidden="true" /> Suspect Recognition
        </h3>
        <p>Upload an image to identify or find matches against a database of known suspects. This feature is powered by AI.</p>
      </section>
    </div>
  );
}
