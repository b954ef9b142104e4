import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ErrorState } from './ErrorState';

afterEach(cleanup);

describe('ErrorState', () => {
  it.each([
    ['the message', 'Connection lost.', 'Connection lost.'],
    ['a general text without one', null, 'Could not load'],
  ])('shows %s and a retry', (_, message, shown) => {
    const onRetry = vi.fn();
    render(<ErrorState message={message} onRetry={onRetry} />);
    expect(screen.getByRole('alert').textContent).toContain(shown);
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(onRetry).toHaveBeenCalledTimes(1);
  });
});
