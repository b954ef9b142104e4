import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DialogLayer } from './DialogLayer';

function open(onClose = vi.fn()) {
  const opener = document.createElement('button');
  opener.textContent = 'opener';
  document.body.append(opener);
  opener.focus();
  const view = render(
    <DialogLayer onClose={onClose} labelledBy="dialog-title" panelStyle={{}}>
      <h2 id="dialog-title">Title</h2>
      <button type="button">first</button>
      <button type="button" disabled>
        off
      </button>
      <button type="button">last</button>
    </DialogLayer>,
  );
  return { ...view, onClose, opener };
}

afterEach(() => {
  cleanup();
  document.body.replaceChildren();
});

describe('DialogLayer', () => {
  it('is a modal dialog named by its title, with the focus inside', () => {
    open();
    const dialog = screen.getByRole('dialog', { name: 'Title' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(document.activeElement).toBe(dialog);
  });

  it('keeps Tab inside the dialog, both ways', () => {
    open();
    const first = screen.getByRole('button', { name: 'first' });
    const last = screen.getByRole('button', { name: 'last' });
    last.focus();
    fireEvent.keyDown(last, { key: 'Tab' });
    expect(document.activeElement).toBe(first);
    fireEvent.keyDown(first, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(last);
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(document.body, { key: 'Escape' })],
    ['the backdrop', () => fireEvent.click(document.querySelector('[data-dialog-backdrop]')!)],
  ])('asks to close on %s', (_, act) => {
    const { onClose } = open();
    act();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('leaves an Escape that something inside has handled alone', () => {
    const { onClose } = open();
    const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    event.preventDefault();
    document.body.dispatchEvent(event);
    expect(onClose).not.toHaveBeenCalled();
  });

  it('gives the focus back to where it was when it closes', () => {
    const { unmount, opener } = open();
    unmount();
    expect(document.activeElement).toBe(opener);
  });
});
