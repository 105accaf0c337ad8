import { LoaderCircle } from 'lucide-react';
import { classNames } from './classNames';

const SIZES = { sm: 24, md: 48, lg: 64 } as const;

export interface LoadingSpinnerProps {
  size?: keyof typeof SIZES;
  message?: string;
  fullScreen?: boolean;
  className?: string;
}

export function LoadingSpinner({ size = 'md', message, fullScreen = false, className }: LoadingSpinnerProps) {
  return (
    <div className={classNames('loading-spinner', fullScreen && 'loading-spinner-full', className)} role="status">
      <LoaderCircle size={SIZES[size]} className="spin" aria-hidden="true" />
      {message && <p>{message}</p>}
    </div>
  );
}
