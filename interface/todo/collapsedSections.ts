import { useCallback, useEffect, useState } from 'react';

// The sections the user folded away, by shown title rather than id, so the choice survives
// reloads and holds for every section of that title. One set for the whole device.

export const COLLAPSED_SECTIONS_KEY = 'tarn.collapsed-sections';

/** The stored set; a missing or malformed value is an empty set. */
export function readCollapsedSections(storage: Storage | undefined): Set<string> {
  try {
    const value: unknown = JSON.parse(storage?.getItem(COLLAPSED_SECTIONS_KEY) ?? '[]');
    if (!Array.isArray(value)) return new Set();
    return new Set(value.filter((title): title is string => typeof title === 'string'));
  } catch {
    return new Set();
  }
}

export function writeCollapsedSections(
  storage: Storage | undefined,
  titles: ReadonlySet<string>,
): void {
  try {
    storage?.setItem(COLLAPSED_SECTIONS_KEY, JSON.stringify([...titles]));
  } catch {
    // Not remembered past this page; the screen keeps working with the set it has.
  }
}

/** A copy of the set with `title` added, or removed when it was there. */
export function toggledTitle(titles: ReadonlySet<string>, title: string): Set<string> {
  const next = new Set(titles);
  if (!next.delete(title)) next.add(title);
  return next;
}

const deviceStorage = (): Storage | undefined => globalThis.localStorage;

/**
 * The collapsed set, read once when the screen starts and stored whole after every toggle.
 * `toggle` keeps its identity, so the rows it is handed to need not be drawn again.
 */
export function useCollapsedSections(): {
  collapsed: ReadonlySet<string>;
  toggle: (title: string) => void;
} {
  const [stored] = useState<ReadonlySet<string>>(() => readCollapsedSections(deviceStorage()));
  const [collapsed, setCollapsed] = useState(stored);
  const toggle = useCallback((title: string) => {
    setCollapsed((current) => toggledTitle(current, title));
  }, []);
  useEffect(() => {
    if (collapsed !== stored) writeCollapsedSections(deviceStorage(), collapsed);
  }, [collapsed, stored]);
  return { collapsed, toggle };
}
