import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { MainView } from './MainView';
import { OPEN_ADDRESS_EVENT } from './openedAddresses';
import type { NotesScreenProps, Screens } from './screens';
import { t } from './text';

// What this file hands over stays with the page, so the order of the tests matters: the first
// one starts with nothing handed over.

function NotesProbe({ visible, openNoteId }: NotesScreenProps) {
  return <p>{`notes visible: ${visible}, note: ${openNoteId ?? '-'}`}</p>;
}

const SCREENS: Screens = { todo: () => <p>to-do list</p>, notes: NotesProbe };
const selected = (label: string) =>
  screen.getByRole('tab', { name: label }).getAttribute('aria-selected');

afterEach(cleanup);

describe('MainView', () => {
  it('starts on the to-do tab', () => {
    render(<MainView screens={SCREENS} />);
    expect(selected(t('tabs.tasks'))).toBe('true');
    expect(screen.queryByText(/notes visible/)).toBeNull();
  });

  // Tarn started with a link: the host hands it over once the page has loaded, before the
  // signed-in interface is there.
  it('starts on the notes tab, with the to-do tab behind it, when opened on a note', () => {
    window.dispatchEvent(new CustomEvent(OPEN_ADDRESS_EVENT, { detail: 'tarn://note/n7' }));
    render(<MainView screens={SCREENS} />);
    expect(selected(t('tabs.notes'))).toBe('true');
    expect(screen.getByText('notes visible: true, note: n7')).toBeTruthy();
    expect(screen.getByText('to-do list')).toBeTruthy();
  });
});

describe('MainView keys', () => {
  const press = (init: KeyboardEventInit, target: EventTarget = document.body) =>
    act(() => {
      target.dispatchEvent(
        new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }),
      );
    });

  it('switches tabs with Ctrl+1 and Ctrl+2, mounting the notes tab on the way', () => {
    render(<MainView screens={SCREENS} />);
    press({ key: '1', ctrlKey: true });
    expect(selected(t('tabs.tasks'))).toBe('true');
    press({ key: '2', ctrlKey: true });
    expect(selected(t('tabs.notes'))).toBe('true');
    press({ key: '1', ctrlKey: true });
    expect(selected(t('tabs.tasks'))).toBe('true');
    expect(screen.getByText(/notes visible: false/)).toBeTruthy();
  });

  it('lists the shortcuts on Ctrl+?, and leaves the tabs alone while the list is open', () => {
    render(<MainView screens={SCREENS} />);
    press({ key: '1', ctrlKey: true });
    press({ key: '?', ctrlKey: true, shiftKey: true });
    const list = screen.getByRole('dialog', { name: t('shortcuts.title') });
    expect(list.textContent).toContain('Ctrl+N');
    expect(list.textContent).toContain(t('shortcuts.quit'));
    press({ key: '2', ctrlKey: true });
    expect(selected(t('tabs.tasks'))).toBe('true');
    press({ key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('ends an edit in the screen it hides, as a click on the tab bar does', () => {
    function Editing() {
      return <input aria-label="task" onBlur={() => (document.body.dataset.ended = 'yes')} />;
    }
    render(<MainView screens={{ ...SCREENS, todo: Editing }} />);
    press({ key: '1', ctrlKey: true });
    const field = screen.getByRole('textbox', { name: 'task' });
    field.focus();
    press({ key: '2', ctrlKey: true }, field);
    expect(document.body.dataset.ended).toBe('yes');
    expect(selected(t('tabs.notes'))).toBe('true');
  });
});
