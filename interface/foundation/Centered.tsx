import type { ReactNode } from 'react';

/** Fills its parent and centres its content both ways. */
export function Centered({ children }: { children?: ReactNode }) {
  return (
    <div
      style={{
        flex: 1,
        alignSelf: 'stretch',
        width: '100%',
        minHeight: '100%',
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      {children}
    </div>
  );
}
