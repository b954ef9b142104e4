import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ActionSheetHost } from '../foundation/ActionSheetHost';
import { AuthContext } from '../foundation/authState';
import type { OutlineUser } from '../foundation/outlineTypes';
import { NETWORK_DOWN, type FakeDocument } from '../foundation/testSupport/fakeHost';
import { signedInAuth } from '../foundation/testSupport/signedInAuth';
import { COLLAPSED_SECTIONS_KEY } from './collapsedSections';
import { SPACE_KEY_PREFIX } from './personalSpace';
import { PersonalSpaceProvider } from './PersonalSpaceProvider';
import { lines } from './testing/docShape';
import { giveListRoom } from './testing/listRoom';
import { SAVE_DEBOUNCE_MS } from './todoDocController';
import { LIST_SHOWN_MARK, TodoScreen } from './TodoScreen';

const host = await vi.hoisted(async () =>
  (await import('../foundation/testSupport/fakeHost')).installFakeHost(),
);

const ada: OutlineUser = { id: 'user-ada', name: 'Ada', email: 'ada@example.com' };
const START = lines('## Current⏎- [ ] Buy milk⏎- [ ] Call Bob⏎⏎## Recent completed⏎- [x] Old⏎');

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const settle = () => advance(0);

let todo: FakeDocument;

/** The signed-in interface around the screen, with a personal space already on the device. */
async function showScreen(text = START, { visible = true } = {}) {
  todo = host.outline.addDocument({ title: 'Tasks', text, collectionId: 'col-1' });
  localStorage.setItem(
    SPACE_KEY_PREFIX + ada.id,
    JSON.stringify({ collectionId: 'col-1', todoDocId: todo.id }),
  );
  const tree = (shown: boolean) => (
    <AuthContext.Provider value={signedInAuth({ user: ada })}>
      <PersonalSpaceProvider>
        <TodoScreen visible={shown} />
      </PersonalSpaceProvider>
      <ActionSheetHost />
    </AuthContext.Provider>
  );
  const view = render(tree(visible));
  await settle();
  return { ...view, show: (shown: boolean) => view.rerender(tree(shown)) };
}

const stored = () => host.outline.document(todo.id)!.text;
const writes = () => host.outline.calls.filter((call) => call.method === 'documents.update');
const saved = () => advance(SAVE_DEBOUNCE_MS);

/** The texts of the task rows, in order. */
const taskTexts = () =>
  screen.queryAllByRole('checkbox').map((box) => box.getAttribute('aria-label'));

const rowOf = (text: string) =>
  screen.getByRole('checkbox', { name: text }).closest('[role="listitem"]') as HTMLElement;

const openMenu = (text: string) =>
  fireEvent.click(within(rowOf(text)).getByRole('button', { name: 'More actions' }));

beforeEach(() => {
  giveListRoom();
  vi.useFakeTimers();
  host.reset();
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
  localStorage.clear();
});

describe('TodoScreen', () => {
  it('shows the document title, the sync state and the sections with their tasks', async () => {
    await showScreen();
    expect(screen.getByRole('heading', { level: 1, name: 'Tasks' })).toBeTruthy();
    expect(screen.getByRole('banner').textContent).toContain('synced');
    expect(screen.getByRole('button', { name: 'Account Ada, sign out' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Section Current' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Add a task in Recent completed' })).toBeTruthy();
    expect(taskTexts()).toEqual(['Buy milk', 'Call Bob', 'Old']);
    expect(screen.getByRole('checkbox', { name: 'Old' }).getAttribute('aria-checked')).toBe('true');
  });

  it('marks the first frame that shows the list, once', async () => {
    // The default fake timers stand in for the performance timeline too; this needs the real one.
    vi.useRealTimers();
    vi.useFakeTimers({
      toFake: [
        'setTimeout',
        'clearTimeout',
        'Date',
        'requestAnimationFrame',
        'cancelAnimationFrame',
      ],
    });
    performance.clearMarks(LIST_SHOWN_MARK);
    const release = host.outline.holdNext('documents.info');
    const { show } = await showScreen();
    await advance(50);
    expect(performance.getEntriesByName(LIST_SHOWN_MARK)).toHaveLength(0);
    release();
    await advance(50);
    expect(performance.getEntriesByName(LIST_SHOWN_MARK)).toHaveLength(1);
    show(false);
    show(true);
    await advance(50);
    expect(performance.getEntriesByName(LIST_SHOWN_MARK)).toHaveLength(1);
  });

  it('shows a spinner until the document arrives', async () => {
    const release = host.outline.holdNext('documents.info');
    await showScreen();
    expect(screen.getByRole('progressbar', { name: 'loading' })).toBeTruthy();
    expect(screen.queryByRole('list')).toBeNull();
    release();
    await settle();
    expect(screen.queryByRole('progressbar')).toBeNull();
    expect(taskTexts()).toHaveLength(3);
  });

  it.each([
    ['an empty text', ''],
    ['prose before any heading', 'Just some prose'],
  ])('shows no rows for %s', async (_, text) => {
    await showScreen(text);
    expect(screen.getByRole('list').children).toHaveLength(0);
  });

  it('says "nessun task" under an open section without tasks, in any language', async () => {
    await showScreen(lines('## Empty⏎## Full⏎- [ ] x'));
    expect(screen.getAllByText('nessun task')).toHaveLength(1);
  });

  describe('the error states', () => {
    it('shows why the list could not be loaded and tries again', async () => {
      host.outline.failNext('documents.info', NETWORK_DOWN);
      await showScreen();
      expect(screen.getByRole('alert').textContent).toContain('Connection lost');
      fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
      await settle();
      expect(screen.queryByRole('alert')).toBeNull();
      expect(taskTexts()).toHaveLength(3);
    });

    it('shows a failure of the personal space and resolves the space again', async () => {
      host.outline.failNext('collections.list', { status: 500, message: 'Broken' });
      const view = render(
        <AuthContext.Provider value={signedInAuth({ user: ada })}>
          <PersonalSpaceProvider>
            <TodoScreen />
          </PersonalSpaceProvider>
        </AuthContext.Provider>,
      );
      await settle();
      expect(screen.getByRole('alert').textContent).toContain('Broken');
      fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
      await settle();
      expect(screen.queryByRole('alert')).toBeNull();
      expect(screen.getByRole('button', { name: 'Section Current' })).toBeTruthy();
      view.unmount();
    });

    it('keeps the list usable after a failed save and tells the reason on the badge', async () => {
      await showScreen();
      host.outline.failNext('documents.update', { status: 500, message: 'Nope' });
      fireEvent.click(screen.getByRole('checkbox', { name: 'Call Bob' }));
      await saved();
      fireEvent.click(screen.getByRole('button', { name: 'error' }));
      const sheet = screen.getByRole('dialog', { name: 'Sync error' });
      expect(sheet.textContent).toContain('Nope');
      expect(taskTexts()).toHaveLength(3);
    });
  });

  describe('sections', () => {
    it('fold and unfold, keep their counts and remember the choice on the device', async () => {
      await showScreen();
      const toggle = screen.getByRole('button', { name: 'Section Current' });
      expect(toggle.getAttribute('aria-expanded')).toBe('true');
      fireEvent.click(toggle);
      expect(toggle.getAttribute('aria-expanded')).toBe('false');
      expect(taskTexts()).toEqual(['Old']);
      expect(toggle.parentElement!.textContent).toContain('0/2');
      expect(JSON.parse(localStorage.getItem(COLLAPSED_SECTIONS_KEY)!)).toEqual(['Current']);
      fireEvent.click(toggle);
      expect(taskTexts()).toEqual(['Buy milk', 'Call Bob', 'Old']);
    });

    it('start folded when the device remembers their title, for every section of it', async () => {
      localStorage.setItem(COLLAPSED_SECTIONS_KEY, '["Done"]');
      await showScreen(lines('## Done⏎- [x] a⏎## Open⏎- [ ] b⏎## Done⏎- [x] c'));
      expect(taskTexts()).toEqual(['b']);
      expect(screen.getAllByRole('button', { name: 'Section Done' })).toHaveLength(2);
    });

    it('show tasks before the first heading under "…"', async () => {
      await showScreen(lines('- [ ] early⏎## Later'));
      expect(screen.getByRole('button', { name: 'Section …' })).toBeTruthy();
      expect(taskTexts()).toEqual(['early']);
    });
  });

  describe('tasks', () => {
    it('tick into the completed section and are saved 800 ms later', async () => {
      await showScreen();
      fireEvent.click(screen.getByRole('checkbox', { name: 'Call Bob' }));
      expect(taskTexts()).toEqual(['Buy milk', 'Call Bob', 'Old']);
      expect(screen.getByRole('checkbox', { name: 'Call Bob' }).getAttribute('aria-checked')).toBe(
        'true',
      );
      expect(writes()).toHaveLength(0);
      await saved();
      expect(stored()).toBe(
        lines('## Current⏎- [ ] Buy milk⏎⏎## Recent completed⏎- [x] Call Bob⏎- [x] Old⏎'),
      );
    });

    it('are edited in place: the editor starts from the text and a changed text is stored', async () => {
      await showScreen();
      fireEvent.click(screen.getByRole('button', { name: 'Buy milk' }));
      const field = screen.getByRole('textbox', { name: 'Task text' }) as HTMLTextAreaElement;
      expect(document.activeElement).toBe(field);
      expect(field.value).toBe('Buy milk');
      fireEvent.change(field, { target: { value: '  Buy oat milk\nand bread  ' } });
      fireEvent.blur(field);
      expect(screen.queryByRole('textbox')).toBeNull();
      expect(taskTexts()[0]).toBe('Buy oat milk\nand bread');
      await saved();
      expect(stored()).toContain('- [ ] Buy oat milk\\nand bread\n');
    });

    it('write nothing when the edit is cancelled with Escape, even if a blur follows', async () => {
      await showScreen();
      fireEvent.click(screen.getByRole('button', { name: 'Buy milk' }));
      const field = screen.getByRole('textbox', { name: 'Task text' });
      fireEvent.change(field, { target: { value: 'changed' } });
      fireEvent.keyDown(field, { key: 'Escape' });
      fireEvent.blur(field);
      expect(screen.queryByRole('textbox')).toBeNull();
      expect(taskTexts()[0]).toBe('Buy milk');
      expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Buy milk' }));
      await saved();
      expect(writes()).toHaveLength(0);
    });

    it('write nothing when the same text is committed with spaces around it', async () => {
      await showScreen();
      fireEvent.click(screen.getByRole('button', { name: 'Buy milk' }));
      const field = screen.getByRole('textbox', { name: 'Task text' });
      fireEvent.change(field, { target: { value: '  Buy milk ' } });
      fireEvent.keyDown(field, { key: 'Enter', ctrlKey: true });
      await saved();
      expect(writes()).toHaveLength(0);
    });

    it('show an empty task with a hint to write', async () => {
      await showScreen(lines('## A⏎- [ ] '));
      expect(screen.getByRole('button', { name: 'empty — tap to write' })).toBeTruthy();
      expect(screen.getByRole('checkbox', { name: 'empty — tap to write' })).toBeTruthy();
    });
  });

  describe('the new-task dialog', () => {
    it('adds the text to the section it was opened for', async () => {
      await showScreen();
      fireEvent.click(screen.getByRole('button', { name: 'Add a task in Current' }));
      const dialog = screen.getByRole('dialog', { name: 'New task' });
      const field = within(dialog).getByRole('textbox', { name: 'Task text' });
      expect(document.activeElement).toBe(field);
      const add = within(dialog).getByRole('button', { name: 'Add' }) as HTMLButtonElement;
      expect(add.disabled).toBe(true);
      fireEvent.change(field, { target: { value: '  Water the plants\nand the garden ' } });
      expect(add.disabled).toBe(false);
      fireEvent.keyDown(field, { key: 'Enter' });
      expect(screen.queryByRole('dialog')).toBeNull();
      expect(taskTexts()).toEqual([
        'Buy milk',
        'Call Bob',
        'Water the plants\nand the garden',
        'Old',
      ]);
      await saved();
      expect(stored()).toContain('- [ ] Call Bob\n- [ ] Water the plants\\nand the garden\n');
    });

    it.each([
      ['Escape', () => fireEvent.keyDown(document.activeElement!, { key: 'Escape' })],
      ['the backdrop', () => fireEvent.click(document.querySelector('[data-dialog-backdrop]')!)],
      ['Annulla', () => fireEvent.click(screen.getByRole('button', { name: 'Annulla' }))],
    ])('closes on %s without adding anything, and opens empty again', async (_, close) => {
      await showScreen();
      const addButton = screen.getByRole('button', { name: 'Add a task in Current' });
      addButton.focus();
      fireEvent.click(addButton);
      fireEvent.change(screen.getByRole('textbox', { name: 'Task text' }), {
        target: { value: 'draft' },
      });
      close();
      expect(screen.queryByRole('dialog')).toBeNull();
      expect(document.activeElement).toBe(addButton);
      fireEvent.click(addButton);
      expect(
        (screen.getByRole('textbox', { name: 'Task text' }) as HTMLTextAreaElement).value,
      ).toBe('');
      await saved();
      expect(writes()).toHaveLength(0);
    });
  });

  describe('the task menu', () => {
    it('offers the other titled sections, and moving sends the task there', async () => {
      await showScreen(lines('- [ ] loose⏎## A⏎- [ ] a⏎## B⏎# '));
      openMenu('a');
      const menu = screen.getByRole('dialog', { name: 'a' });
      const group = within(menu).getByRole('group', { name: 'move to' });
      expect(
        within(group)
          .getAllByRole('button')
          .map((item) => item.textContent),
      ).toEqual(['B', '']);
      expect(within(group).getByRole('button', { name: '#' })).toBeTruthy();
      fireEvent.click(within(group).getByRole('button', { name: 'B' }));
      expect(screen.queryByRole('dialog')).toBeNull();
      await saved();
      expect(stored()).toBe(lines('- [ ] loose⏎## A⏎## B⏎- [ ] a⏎# '));
    });

    it('lists every titled section for a task before the first heading', async () => {
      await showScreen(lines('- [ ] loose⏎## A⏎## B'));
      openMenu('loose');
      const group = screen.getByRole('group', { name: 'move to' });
      expect(
        within(group)
          .getAllByRole('button')
          .map((item) => item.textContent),
      ).toEqual(['A', 'B']);
    });

    it('opens the editor of its task', async () => {
      await showScreen();
      openMenu('Call Bob');
      fireEvent.click(screen.getByRole('button', { name: 'Edit' }));
      expect(screen.queryByRole('dialog')).toBeNull();
      expect(
        (screen.getByRole('textbox', { name: 'Task text' }) as HTMLTextAreaElement).value,
      ).toBe('Call Bob');
    });

    it('deletes after asking, naming the task', async () => {
      await showScreen();
      openMenu('Call Bob');
      fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
      const sheet = screen.getByRole('dialog', { name: 'Delete this task?' });
      expect(sheet.textContent).toContain('Call Bob');
      fireEvent.click(within(sheet).getByRole('button', { name: 'Delete' }));
      expect(taskTexts()).toEqual(['Buy milk', 'Old']);
      await saved();
      expect(stored()).not.toContain('Call Bob');
    });

    it('names an empty task "empty" when asking to delete it, and keeps it when cancelled', async () => {
      await showScreen(lines('## A⏎- [ ] '));
      openMenu('empty — tap to write');
      expect(screen.getByRole('dialog', { name: 'empty' })).toBeTruthy();
      fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
      const sheet = screen.getByRole('dialog', { name: 'Delete this task?' });
      expect(within(sheet).getByText('empty')).toBeTruthy();
      fireEvent.click(within(sheet).getByRole('button', { name: 'Cancel' }));
      expect(taskTexts()).toHaveLength(1);
    });

    it('closes on Escape', async () => {
      await showScreen();
      openMenu('Buy milk');
      fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
      expect(screen.queryByRole('dialog')).toBeNull();
    });

    it('holds a change from the server until it closes', async () => {
      await showScreen();
      openMenu('Buy milk');
      todo.text = lines('## Current⏎- [ ] Buy milk⏎- [ ] From the web⏎');
      await advance(30_000);
      expect(taskTexts()).toEqual(['Buy milk', 'Call Bob', 'Old']);
      fireEvent.click(document.querySelector('[data-dialog-backdrop]')!);
      expect(taskTexts()).toEqual(['Buy milk', 'From the web']);
    });
  });

  describe('refreshing', () => {
    /** Scrolls up over the list with the wheel, twice, as far as a pull needs. */
    const pull = () => {
      const list = screen.getByRole('list');
      fireEvent.wheel(list, { deltaY: -60 });
      fireEvent.wheel(list, { deltaY: -60 });
    };

    it('reloads when the list is pulled down, discarding an edit in progress', async () => {
      await showScreen();
      fireEvent.click(screen.getByRole('button', { name: 'Buy milk' }));
      fireEvent.change(screen.getByRole('textbox', { name: 'Task text' }), {
        target: { value: 'half typed' },
      });
      todo.text = lines('## Current⏎- [ ] Reloaded⏎');
      pull();
      expect(screen.queryByRole('textbox')).toBeNull();
      await settle();
      expect(taskTexts()).toEqual(['Reloaded']);
      expect(writes()).toHaveLength(0);
    });

    it('reloads on F5 and Ctrl+R', async () => {
      await showScreen();
      const infos = () => host.outline.calls.filter((call) => call.method === 'documents.info');
      fireEvent.keyDown(document.body, { key: 'F5' });
      await settle();
      expect(infos()).toHaveLength(2);
      fireEvent.keyDown(document.body, { key: 'r', ctrlKey: true });
      await settle();
      expect(infos()).toHaveLength(3);
    });

    it('does not listen for the refresh keys while the screen is hidden', async () => {
      const { show } = await showScreen();
      show(false);
      fireEvent.keyDown(document.body, { key: 'F5' });
      await settle();
      expect(host.outline.calls.filter((call) => call.method === 'documents.info')).toHaveLength(1);
    });
  });
});
