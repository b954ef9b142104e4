import { useLayoutEffect, useState } from 'react';
import './fonts.css';

/** The font roles of the interface, each naming one loaded face. */
export const FONTS = {
  display: 'SpaceGrotesk_700Bold',
  displayMedium: 'SpaceGrotesk_500Medium',
  mono: 'SpaceMono_400Regular',
  monoBold: 'SpaceMono_700Bold',
} as const;

export type FontRole = keyof typeof FONTS;

/** CSS font shorthands that select each of the four faces. */
export const FACES: readonly string[] = [
  `500 16px "${FONTS.displayMedium}"`,
  `700 16px "${FONTS.display}"`,
  `400 16px "${FONTS.mono}"`,
  `700 16px "${FONTS.monoBold}"`,
];

/** How long the interface waits for its faces before it renders without them. */
export const FACE_WAIT_MS = 2000;

/**
 * Starts loading the four faces. Settles when all have loaded or as soon as one fails; resolves
 * at once where the platform has no font loading interface.
 */
export async function loadFaces(
  fonts: FontFaceSet | undefined = globalThis.document?.fonts,
): Promise<void> {
  if (!fonts) return;
  await Promise.all(FACES.map((face) => fonts.load(face)));
}

/**
 * False until the faces have loaded, one has failed, or FACE_WAIT_MS has passed, whichever comes
 * first; true from then on.
 */
export function useFacesReady(load: () => Promise<void> = loadFaces): boolean {
  const [ready, setReady] = useState(false);
  // A layout effect starts this before the frame is painted rather than after it: each step
  // from page load to the list on screen would otherwise wait for a paint.
  useLayoutEffect(() => {
    let settled = false;
    const done = () => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      setReady(true);
    };
    const timer = setTimeout(done, FACE_WAIT_MS);
    load().then(done, done);
    return () => {
      settled = true;
      clearTimeout(timer);
    };
  }, [load]);
  return ready;
}
