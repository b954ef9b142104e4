import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { RefreshIndicator } from './RefreshIndicator';
import { SwipeToDelete } from './SwipeToDelete';

afterEach(cleanup);

describe('RefreshIndicator', () => {
  it('shows a labelled spinner while active and keeps its slot when idle', () => {
    const { rerender, container } = render(<RefreshIndicator active />);
    expect(screen.getByRole('progressbar', { name: 'loading' })).toBeTruthy();
    rerender(<RefreshIndicator active={false} />);
    expect(screen.queryByRole('progressbar')).toBeNull();
    const slot = container.firstElementChild as HTMLElement;
    expect([slot.style.width, slot.style.height]).toEqual(['20px', '20px']);
  });
});

describe('SwipeToDelete', () => {
  it('shows its content beside a delete button with the given name', () => {
    const onDelete = vi.fn();
    render(
      <SwipeToDelete label="Delete this note" onDelete={onDelete}>
        <span>Shopping list</span>
      </SwipeToDelete>,
    );
    expect(screen.getByText('Shopping list')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Delete this note' }));
    expect(onDelete).toHaveBeenCalledTimes(1);
  });
});
