import { useEffect, useState, type ReactNode } from 'react';
import type { Screens } from './screens';
import { dialogOpen, shortcutOf } from './shortcuts';
import { ShortcutsDialog } from './ShortcutsDialog';
import { TabBar, type TabKey } from './TabBar';
import { useTheme } from './theme';
import { useDeepLinkNote, type DeepLink } from './useDeepLinkNote';

interface Tabs {
  active: TabKey;
  /** Tabs shown at least once; their screens stay mounted with their state. */
  mounted: readonly TabKey[];
}

function select(tabs: Tabs, tab: TabKey): Tabs {
  if (tabs.active === tab) return tabs;
  return {
    active: tab,
    mounted: tabs.mounted.includes(tab) ? tabs.mounted : [...tabs.mounted, tab],
  };
}

const FIRST_TABS: Tabs = { active: 'todo', mounted: ['todo'] };

function opensSomething(link: DeepLink): boolean {
  return link.noteId !== null || link.collectionId !== null;
}

function Layer({ shown, tab, children }: { shown: boolean; tab: TabKey; children: ReactNode }) {
  return (
    <div
      role="tabpanel"
      data-tab={tab}
      aria-hidden={!shown}
      inert={!shown}
      style={{
        position: 'absolute',
        inset: 0,
        display: 'flex',
        flexDirection: 'column',
        // Hidden rather than removed from layout, so the screen keeps its scroll positions.
        visibility: shown ? 'visible' : 'hidden',
        pointerEvents: shown ? 'auto' : 'none',
      }}
    >
      {children}
    </div>
  );
}

/** The signed-in interface: the screen of the active tab above the tab bar. */
export function MainView({ screens }: { screens: Screens }) {
  const palette = useTheme();
  const link = useDeepLinkNote();
  // Opened on a note or a collection (a link Tarn was started with), it starts on the notes tab.
  const [tabs, setTabs] = useState<Tabs>(() =>
    opensSomething(link) ? select(FIRST_TABS, 'notes') : FIRST_TABS,
  );

  // A new link to a note or a collection brings the notes tab forward.
  const [seenLink, setSeenLink] = useState(link);
  if (seenLink !== link) {
    setSeenLink(link);
    if (opensSomething(link)) setTabs(select(tabs, 'notes'));
  }

  // Ctrl+1 and Ctrl+2 switch tabs, Ctrl+? lists every shortcut; all wait while a dialog is open.
  const [shortcutsShown, setShortcutsShown] = useState(false);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || dialogOpen()) return;
      const shortcut = shortcutOf(event);
      const tab = shortcut === 'showTasks' ? 'todo' : shortcut === 'showNotes' ? 'notes' : null;
      if (tab) {
        // The focus leaves the screen being hidden first, so a field being edited there (a
        // task's inline editor) ends its edit as it would on a click on the tab bar.
        if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
        setTabs((current) => select(current, tab));
      } else if (shortcut === 'shortcuts') setShortcutsShown(true);
      else return;
      event.preventDefault();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);

  const { todo: TodoScreen, notes: NotesScreen } = screens;
  return (
    <div
      style={{
        flex: 1,
        minHeight: 0,
        display: 'flex',
        flexDirection: 'column',
        background: palette.background,
      }}
    >
      <div style={{ flex: 1, minHeight: 0, position: 'relative' }}>
        {tabs.mounted.map((tab) => {
          const shown = tab === tabs.active;
          return (
            <Layer key={tab} tab={tab} shown={shown}>
              {tab === 'todo' && TodoScreen && <TodoScreen visible={shown} />}
              {tab === 'notes' && NotesScreen && (
                <NotesScreen
                  visible={shown}
                  openNoteId={link.noteId}
                  openCollectionId={link.collectionId}
                  onOpened={link.clear}
                />
              )}
            </Layer>
          );
        })}
      </div>
      <TabBar active={tabs.active} onSelect={(tab) => setTabs((current) => select(current, tab))} />
      {shortcutsShown ? <ShortcutsDialog onClose={() => setShortcutsShown(false)} /> : null}
    </div>
  );
}
