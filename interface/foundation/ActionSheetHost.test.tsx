import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { canPresentActionSheet, presentActionSheet, type ActionSheet } from './actionSheet';
import { ActionSheetHost } from './ActionSheetHost';
import { fakeColorScheme } from './testSupport/colorScheme';

const sheet = (overrides: Partial<ActionSheet> = {}): ActionSheet => ({
  title: 'Delete this task?',
  message: 'milk',
  actions: [
    { label: 'Edit', onPress: vi.fn() },
    { label: 'Delete', destructive: true, onPress: vi.fn() },
  ],
  cancelLabel: 'Cancel',
  ...overrides,
});

const present = (shown: ActionSheet) => act(() => presentActionSheet(shown));
const backdrop = () => document.querySelector<HTMLElement>('[data-sheet-backdrop]');
const rowLabels = () => screen.getAllByRole('button').map((button) => button.textContent);

let setDark: (dark: boolean) => void;
let animate: ReturnType<typeof vi.fn>;

beforeEach(() => {
  setDark = fakeColorScheme(false);
  animate = vi.fn();
  HTMLElement.prototype.animate = animate as unknown as HTMLElement['animate'];
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  delete (HTMLElement.prototype as Partial<HTMLElement>).animate;
});

describe('the host', () => {
  it('holds the page-wide slot only while mounted', () => {
    expect(canPresentActionSheet()).toBe(false);
    const { unmount } = render(<ActionSheetHost />);
    expect(canPresentActionSheet()).toBe(true);
    unmount();
    expect(canPresentActionSheet()).toBe(false);
    presentActionSheet(sheet());
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows nothing until a sheet is presented', () => {
    render(<ActionSheetHost />);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows title, message, the actions in order and the cancel row last', () => {
    render(<ActionSheetHost />);
    present(sheet());
    const dialog = screen.getByRole('dialog', { name: 'Delete this task?' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(screen.getByText('milk')).toBeTruthy();
    expect(rowLabels()).toEqual(['Edit', 'Delete', 'Cancel']);
  });

  it('colours destructive actions in danger, others in ink and the cancel row in subtle', () => {
    render(<ActionSheetHost />);
    present(sheet());
    expect(screen.getByRole('button', { name: 'Delete' }).style.color).toBe('rgb(185, 69, 61)');
    expect(screen.getByRole('button', { name: 'Edit' }).style.color).toBe('rgb(20, 33, 31)');
    expect(screen.getByRole('button', { name: 'Cancel' }).style.color).toBe('rgb(84, 97, 95)');
  });

  it('leaves out the message when there is none', () => {
    render(<ActionSheetHost />);
    present(sheet({ message: undefined }));
    expect(screen.getByRole('dialog').getAttribute('aria-describedby')).toBeNull();
  });

  it('hides the sheet and then runs the pressed action', () => {
    render(<ActionSheetHost />);
    const sheetOnScreen: boolean[] = [];
    const onDelete = vi.fn(() => sheetOnScreen.push(screen.queryByRole('dialog') !== null));
    const shown = sheet();
    present({ ...shown, actions: [shown.actions[0]!, { label: 'Delete', onPress: onDelete }] });
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(onDelete).toHaveBeenCalledTimes(1);
    expect(sheetOnScreen).toEqual([false]);
    expect(shown.actions[0]?.onPress).not.toHaveBeenCalled();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows a sheet that an action presents', () => {
    render(<ActionSheetHost />);
    const followUp = sheet({ title: 'Moved' });
    present(sheet({ actions: [{ label: 'Move', onPress: () => presentActionSheet(followUp) }] }));
    fireEvent.click(screen.getByRole('button', { name: 'Move' }));
    expect(screen.getByRole('dialog', { name: 'Moved' })).toBeTruthy();
  });

  it.each([
    ['the backdrop', () => fireEvent.click(backdrop()!)],
    ['the cancel row', () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' }))],
    ['Escape', () => fireEvent.keyDown(document, { key: 'Escape' })],
  ])('closes on %s and runs nothing', (_, close) => {
    render(<ActionSheetHost />);
    const shown = sheet();
    present(shown);
    close();
    expect(screen.queryByRole('dialog')).toBeNull();
    shown.actions.forEach((action) => expect(action.onPress).not.toHaveBeenCalled());
  });

  it('ignores other keys', () => {
    render(<ActionSheetHost />);
    present(sheet());
    fireEvent.keyDown(document, { key: 'Enter' });
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('replaces a visible sheet; only the new sheet can act', () => {
    render(<ActionSheetHost />);
    const first = sheet({ title: 'First', actions: [{ label: 'One', onPress: vi.fn() }] });
    const second = sheet({ title: 'Second', actions: [{ label: 'Two', onPress: vi.fn() }] });
    present(first);
    const stale = screen.getByRole('button', { name: 'One' });
    present(second);
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    expect(screen.queryByRole('button', { name: 'One' })).toBeNull();
    fireEvent.click(stale);
    fireEvent.click(screen.getByRole('button', { name: 'Two' }));
    expect(first.actions[0]?.onPress).not.toHaveBeenCalled();
    expect(second.actions[0]?.onPress).toHaveBeenCalledTimes(1);
  });

  it('springs each new panel up from 80 below and fades the layer in once', () => {
    render(<ActionSheetHost />);
    present(sheet());
    present(sheet({ title: 'Second' }));
    const slides = animate.mock.calls.filter(
      ([frames]) => 'transform' in (frames as Keyframe[])[0]!,
    );
    const fades = animate.mock.calls.filter(([frames]) => 'opacity' in (frames as Keyframe[])[0]!);
    expect(slides).toHaveLength(2);
    for (const [frames] of slides) {
      expect((frames as Keyframe[])[0]).toEqual({ transform: 'translateY(80.00px)' });
      expect((frames as Keyframe[]).at(-1)).toEqual({ transform: 'translateY(0.00px)' });
    }
    expect(fades).toHaveLength(1);
  });

  it('recolours an open sheet and its backdrop when the appearance changes', () => {
    render(<ActionSheetHost />);
    present(sheet());
    expect(backdrop()!.style.background).toBe('rgba(12, 21, 20, 0.45)');
    act(() => setDark(true));
    expect(backdrop()!.style.background).toBe('rgba(0, 0, 0, 0.6)');
    expect(screen.getByRole('dialog').style.background).toBe('rgb(19, 34, 32)');
    expect(screen.getByRole('button', { name: 'Delete' }).style.color).toBe('rgb(224, 122, 115)');
  });

  it('takes the keyboard focus and gives it back when closed', () => {
    render(
      <>
        <button type="button">opener</button>
        <ActionSheetHost />
      </>,
    );
    const opener = screen.getByRole('button', { name: 'opener' });
    opener.focus();
    present(sheet());
    expect(document.activeElement).toBe(screen.getByRole('dialog'));
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(document.activeElement).toBe(opener);
  });

  it('keeps long titles to two lines and lets messages wrap', () => {
    render(<ActionSheetHost />);
    present(sheet({ title: 'A title '.repeat(40), message: 'line one\nline two' }));
    const title = screen.getByRole('dialog').querySelector<HTMLElement>('[id]')!;
    expect(title.style.webkitLineClamp).toBe('2');
    expect(screen.getByText(/line one/).style.whiteSpace).toBe('pre-wrap');
  });
});
