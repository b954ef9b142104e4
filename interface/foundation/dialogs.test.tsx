import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ActionSheetHost } from './ActionSheetHost';
import { chooseAction, confirmDestructive, notify } from './dialogs';
import { LANGUAGE } from './language';
import { translate } from './text';

const OK = translate(LANGUAGE, 'common.ok');

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('with a sheet host', () => {
  beforeEach(() => {
    render(<ActionSheetHost />);
  });

  it('confirmDestructive asks with one destructive action', () => {
    const onConfirm = vi.fn();
    act(() =>
      confirmDestructive({
        title: 'Remove access?',
        message: 'Ada',
        confirmLabel: 'Remove',
        cancelLabel: 'Cancel',
        onConfirm,
      }),
    );
    expect(screen.getByRole('dialog', { name: 'Remove access?' })).toBeTruthy();
    expect(screen.getByText('Ada')).toBeTruthy();
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['Remove', 'Cancel']);
    expect(screen.getByRole('button', { name: 'Remove' }).style.color).toBe('rgb(185, 69, 61)');
    fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
  });

  it('confirmDestructive runs nothing when cancelled', () => {
    const onConfirm = vi.fn();
    act(() =>
      confirmDestructive({
        title: 'T',
        message: 'M',
        confirmLabel: 'Delete',
        cancelLabel: 'Cancel',
        onConfirm,
      }),
    );
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it('notify shows a single OK row that closes the sheet', () => {
    act(() => notify('Invitation copied', 'Hi Ada'));
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual([OK]);
    fireEvent.click(screen.getByRole('button', { name: OK }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('chooseAction offers the choices in order, none destructive', () => {
    const write = vi.fn();
    const read = vi.fn();
    act(() =>
      chooseAction({
        title: 'Ada',
        message: 'What can they do with this note?',
        choices: [
          { label: 'Read and edit', onPress: write },
          { label: 'Read only', onPress: read },
        ],
        cancelLabel: 'Cancel',
      }),
    );
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual([
      'Read and edit',
      'Read only',
      'Cancel',
    ]);
    expect(screen.getByRole('button', { name: 'Read only' }).style.color).toBe('rgb(20, 33, 31)');
    fireEvent.click(screen.getByRole('button', { name: 'Read only' }));
    expect(read).toHaveBeenCalledTimes(1);
    expect(write).not.toHaveBeenCalled();
  });
});

describe('without a sheet host', () => {
  it.each([
    [true, 1],
    [false, 0],
  ])('confirmDestructive asks the plain confirmation (accepted: %s)', (accepted, runs) => {
    const confirm = vi.fn(() => accepted);
    vi.stubGlobal('confirm', confirm);
    const onConfirm = vi.fn();
    confirmDestructive({
      title: 'Delete this note?',
      message: '“Groceries” will be deleted.',
      confirmLabel: 'Delete',
      cancelLabel: 'Cancel',
      onConfirm,
    });
    expect(confirm).toHaveBeenCalledExactlyOnceWith(
      'Delete this note?\n\n“Groceries” will be deleted.',
    );
    expect(onConfirm).toHaveBeenCalledTimes(runs);
  });

  it('notify shows the plain alert', () => {
    const alert = vi.fn();
    vi.stubGlobal('alert', alert);
    notify('Note not deleted', 'Outline documents.delete failed (HTTP 500)');
    expect(alert).toHaveBeenCalledExactlyOnceWith(
      'Note not deleted\n\nOutline documents.delete failed (HTTP 500)',
    );
  });

  const choices = () => [
    { label: 'Read and edit', onPress: vi.fn() },
    { label: 'Read only', onPress: vi.fn() },
  ];

  it('chooseAction asks once per choice until one is accepted', () => {
    const confirm = vi.fn().mockReturnValueOnce(false).mockReturnValueOnce(true);
    vi.stubGlobal('confirm', confirm);
    const offered = choices();
    chooseAction({
      title: 'Ada',
      message: 'What can they do?',
      choices: offered,
      cancelLabel: 'Cancel',
    });
    expect(confirm.mock.calls).toEqual([
      ['Ada\n\nWhat can they do?\n\nRead and edit?'],
      ['Ada\n\nWhat can they do?\n\nRead only?'],
    ]);
    expect(offered[0]?.onPress).not.toHaveBeenCalled();
    expect(offered[1]?.onPress).toHaveBeenCalledTimes(1);
  });

  it('chooseAction stops at the first accepted choice', () => {
    const confirm = vi.fn(() => true);
    vi.stubGlobal('confirm', confirm);
    const offered = choices();
    chooseAction({ title: 'Ada', choices: offered, cancelLabel: 'Cancel' });
    expect(confirm).toHaveBeenCalledExactlyOnceWith('Ada\n\nRead and edit?');
    expect(offered[0]?.onPress).toHaveBeenCalledTimes(1);
    expect(offered[1]?.onPress).not.toHaveBeenCalled();
  });

  it('chooseAction runs nothing when every choice is declined', () => {
    vi.stubGlobal(
      'confirm',
      vi.fn(() => false),
    );
    const offered = choices();
    chooseAction({ title: 'Ada', choices: offered, cancelLabel: 'Cancel' });
    offered.forEach((choice) => expect(choice.onPress).not.toHaveBeenCalled());
  });

  it('uses the plain dialogs again once the host is gone', () => {
    const { unmount } = render(<ActionSheetHost />);
    unmount();
    const alert = vi.fn();
    vi.stubGlobal('alert', alert);
    notify('T', 'M');
    expect(alert).toHaveBeenCalledTimes(1);
  });
});
