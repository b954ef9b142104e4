import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { t } from '../foundation/text';
import { LIGHT_PALETTE } from '../foundation/theme';
import type { TextKey } from '../foundation/catalogue';
import type { DocumentSyncStatus } from './pollRules';
import { BADGE_AMBER, SyncBadge } from './SyncBadge';

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function dotColour(container: HTMLElement): string {
  const dot = container.querySelector('[aria-hidden]') as HTMLElement;
  return dot.style.background;
}

// jsdom reports colours in rgb() form.
function rgb(hex: string): string {
  const [r, g, b] = [1, 3, 5].map((start) => parseInt(hex.slice(start, start + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
}

describe('SyncBadge', () => {
  it.each<[DocumentSyncStatus, string, TextKey]>([
    ['loading', LIGHT_PALETTE.faint, 'sync.loading'],
    ['synced', LIGHT_PALETTE.accent, 'sync.synced'],
    ['dirty', BADGE_AMBER, 'sync.saving'],
    ['saving', BADGE_AMBER, 'sync.saving'],
    ['offline', BADGE_AMBER, 'sync.offline'],
    ['conflict', BADGE_AMBER, 'sync.conflict'],
    ['error', LIGHT_PALETTE.danger, 'sync.error'],
  ])('shows "%s" with its dot and label', (status, colour, label) => {
    const { container } = render(<SyncBadge status={status} />);
    expect(screen.getByText(t(label))).toBeTruthy();
    expect(dotColour(container)).toBe(rgb(colour));
  });

  it.each<[DocumentSyncStatus, string | null, string]>([
    ['offline', null, `${t('sync.offlineTitle')}\n\n${t('sync.offlineMessage')}`],
    ['conflict', 'Changed elsewhere', `${t('sync.conflictTitle')}\n\nChanged elsewhere`],
    ['error', 'HTTP 500', `${t('sync.errorTitle')}\n\nHTTP 500`],
    ['error', null, `${t('sync.errorTitle')}\n\n${t('common.unknownError')}`],
  ])('explains "%s" when pressed', (status, error, told) => {
    const alert = vi.fn();
    vi.stubGlobal('alert', alert);
    render(<SyncBadge status={status} error={error} />);
    fireEvent.click(screen.getByRole('button'));
    expect(alert).toHaveBeenCalledExactlyOnceWith(told);
  });

  it.each<DocumentSyncStatus>(['loading', 'synced', 'dirty', 'saving'])(
    'offers nothing to press in "%s"',
    (status) => {
      render(<SyncBadge status={status} error="ignored" />);
      expect(screen.queryByRole('button')).toBeNull();
    },
  );
});
