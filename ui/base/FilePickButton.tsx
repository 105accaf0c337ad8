// A button that opens the file picker. The picker is emptied after each
// choice, so choosing the same file again still reports it.
import { useRef, type ReactNode } from 'react';

export function FilePickButton({ accept, onFile, className = 'btn', title, inputData, children }: {
  /** The picker's `accept` (".json", ".csv"). */
  accept: string;
  onFile: (file: File) => void;
  className?: string;
  title?: string;
  /** Attributes the tests find the hidden picker by. */
  inputData?: Record<`data-${string}`, string>;
  children: ReactNode;
}) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <>
      <button type="button" className={className} title={title} onClick={() => input.current?.click()}>
        {children}
      </button>
      <input
        ref={input}
        type="file"
        accept={accept}
        hidden
        {...inputData}
        onChange={(e) => {
          const f = e.target.files?.[0];
          e.target.value = '';
          if (f) onFile(f);
        }}
      />
    </>
  );
}
