import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ActionSheetHost } from '../../foundation/ActionSheetHost';
import { NETWORK_DOWN, type FakeDocument } from '../../foundation/testSupport/fakeHost';
import { pendingWrite } from '../../sync/offlineStore';
import { SAVE_DEBOUNCE_MS } from './noteEditorController';
import { NoteScreen, type NoteScreenProps } from './NoteScreen';

const host = await vi.hoisted(async () =>
  (await import('../../foundation/testSupport/fakeHost')).installFakeHost(),
);

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const settle = () => advance(0);

let note: FakeDocument;

function showNote(props: Partial<NoteScreenProps> = {}) {
  const onClose = vi.fn();
  const onChanged = vi.fn();
  const view = render(
    <>
      <NoteScreen onClose={onClose} onChanged={onChanged} {...props} />
      <ActionSheetHost />
    </>,
  );
  return { ...view, onClose, onChanged };
}

async function openNote(text = 'Some **bold** words', props: Partial<NoteScreenProps> = {}) {
  note = host.outline.addDocument({ title: 'Plans', text, collectionId: 'col-1' });
  const shown = showNote({ id: note.id, ...props });
  await settle();
  return shown;
}

const back = () => fireEvent.click(screen.getByRole('button', { name: 'Back to notes' }));
const badge = () => document.querySelector('[data-status]')?.getAttribute('data-status');

beforeEach(() => {
  vi.useFakeTimers({ now: new Date('2026-01-01T00:00:30Z') });
  host.reset();
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
});

describe('NoteScreen', () => {
  it('shows a spinner, then the title, the body as it reads, the sync state and when it changed', async () => {
    note = host.outline.addDocument({
      title: 'Plans',
      text: 'Some **bold** words',
      collectionId: 'c',
    });
    const release = host.outline.holdNext('documents.info');
    showNote({ id: note.id });
    await settle();
    expect(screen.getByRole('progressbar', { name: 'loading' })).toBeTruthy();
    expect(badge()).toBeUndefined();
    release();
    await settle();
    expect(screen.getByRole('textbox', { name: 'Note title' })).toHaveProperty('value', 'Plans');
    expect(screen.getByText('bold').tagName).toBe('STRONG');
    expect(badge()).toBe('synced');
    expect(screen.getByText('updated just now')).toBeTruthy();
  });

  it('shows why a note could not be loaded, with a retry', async () => {
    note = host.outline.addDocument({ title: 'Plans', text: 'body', collectionId: 'c' });
    host.outline.failNext('documents.info', { status: 500, message: 'Boom' });
    showNote({ id: note.id });
    await settle();
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toMatch(/HTTP 500/);
    fireEvent.click(within(alert).getByRole('button', { name: 'Retry' }));
    await settle();
    expect(screen.getByText('body')).toBeTruthy();
    expect(badge()).toBe('synced');
  });

  it('offers reload and overwrite in a conflict, each ending it its own way', async () => {
    await openNote('mine to keep');
    await advance(10_000);
    note.text = 'theirs';
    note.revision += 1;
    fireEvent.click(screen.getByText('mine to keep'));
    const field = screen.getByRole('textbox', { name: 'Note content' });
    field.textContent = 'mine to keep!';
    fireEvent.input(field);
    await advance(SAVE_DEBOUNCE_MS);
    const banner = screen.getByRole('alert');
    expect(banner.textContent).toContain(
      'This document changed on Outline while you were editing it.',
    );
    expect(badge()).toBe('conflict');

    fireEvent.click(within(banner).getByRole('button', { name: 'Overwrite' }));
    await settle();
    expect(note.text).toBe('mine to keep!');
    expect(screen.queryByRole('alert')).toBeNull();

    note.text = 'theirs again';
    note.revision += 1;
    await advance(10_000);
    fireEvent.click(screen.getByText('mine to keep!'));
    const again = screen.getByRole('textbox', { name: 'Note content' });
    again.textContent = 'mine to keep!?';
    fireEvent.input(again);
    await advance(SAVE_DEBOUNCE_MS);
    fireEvent.click(screen.getByRole('button', { name: 'Reload (your changes are lost)' }));
    await settle();
    expect(screen.getByText('theirs again')).toBeTruthy();
    expect(badge()).toBe('synced');
    expect(await pendingWrite(note.id)).toBeNull();
  });

  it('goes back once the last edit is saved, and tells the notes screen', async () => {
    const { onClose, onChanged } = await openNote('text');
    fireEvent.change(screen.getByRole('textbox', { name: 'Note title' }), {
      target: { value: 'Renamed' },
    });
    back();
    await settle();
    expect(note.title).toBe('Renamed');
    expect(onChanged).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('leaves after 1.2 s with a slow server, the spinner in the back button meanwhile', async () => {
    const { onClose } = await openNote('text');
    fireEvent.change(screen.getByRole('textbox', { name: 'Note title' }), {
      target: { value: 'Slow' },
    });
    host.outline.holdNext('documents.update');
    back();
    await settle();
    const button = screen.getByRole('button', { name: 'Back to notes' });
    expect(button.getAttribute('aria-busy')).toBe('true');
    back();
    await advance(1_199);
    expect(onClose).not.toHaveBeenCalled();
    await advance(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('asks before leaving changes that could not be saved, and stays when asked to', async () => {
    const { onClose, onChanged } = await openNote('text');
    host.outline.failNext('documents.update', { status: 403, message: 'Forbidden' }, 2);
    fireEvent.change(screen.getByRole('textbox', { name: 'Note title' }), {
      target: { value: 'Refused' },
    });
    back();
    await settle();
    const sheet = screen.getByRole('dialog', { name: 'Note not saved' });
    expect(sheet.textContent).toContain('Your changes are not on the server yet.');
    fireEvent.click(within(sheet).getByRole('button', { name: 'Stay on the note' }));
    await settle();
    expect(onClose).not.toHaveBeenCalled();

    back();
    await settle();
    const again = screen.getByRole('dialog', { name: 'Note not saved' });
    fireEvent.click(within(again).getByRole('button', { name: 'Leave without saving' }));
    await settle();
    expect(onChanged).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('goes back with Escape or Alt+Left, and saves at once with Ctrl+S', async () => {
    const { onClose } = await openNote('text');
    fireEvent.change(screen.getByRole('textbox', { name: 'Note title' }), {
      target: { value: 'Now' },
    });
    fireEvent.keyDown(window, { key: 's', ctrlKey: true });
    await settle();
    expect(note.title).toBe('Now');
    fireEvent.keyDown(window, { key: 'ArrowLeft', altKey: true });
    await settle();
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(window, { key: 'Escape' });
    await settle();
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('creates a new note in its collection, focusing the title, and tells the notes screen at once', async () => {
    const { onChanged } = showNote({ collectionId: 'col-1' });
    await settle();
    const title = screen.getByRole('textbox', { name: 'Note title' });
    expect(document.activeElement).toBe(title);
    expect(badge()).toBe('synced');
    fireEvent.change(title, { target: { value: 'Fresh' } });
    await advance(SAVE_DEBOUNCE_MS);
    expect(host.outline.documents).toMatchObject([{ title: 'Fresh', collectionId: 'col-1' }]);
    expect(onChanged).toHaveBeenCalledTimes(1);
  });

  it('offers sharing for a note that exists, when a sharing dialog is given', async () => {
    const onShare = vi.fn();
    await openNote('text', { onShare });
    fireEvent.click(screen.getByRole('button', { name: 'Share this note' }));
    expect(onShare).toHaveBeenCalledWith({ kind: 'document', id: note.id, title: 'Plans' });
    cleanup();
    await openNote('text');
    expect(screen.queryByRole('button', { name: 'Share this note' })).toBeNull();
  });

  it('explains the waiting state: the text stays on the device until the server is back', async () => {
    await openNote('text');
    host.outline.failNext('documents.update', NETWORK_DOWN);
    fireEvent.change(screen.getByRole('textbox', { name: 'Note title' }), {
      target: { value: 'Offline' },
    });
    await advance(SAVE_DEBOUNCE_MS);
    expect(badge()).toBe('offline');
    fireEvent.click(screen.getByRole('button', { name: 'waiting' }));
    expect(screen.getByRole('dialog', { name: 'Changes waiting' })).toBeTruthy();
  });
});
