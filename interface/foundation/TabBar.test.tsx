import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TabBar, type TabKey } from './TabBar';
import { t } from './text';
import { LIGHT_PALETTE } from './theme';

afterEach(cleanup);

function labelColour(tab: HTMLElement): string {
  return (tab.querySelector('span') as HTMLElement).style.color;
}

describe('TabBar', () => {
  it.each<[TabKey, string, string]>([
    ['todo', t('tabs.tasks'), t('tabs.notes')],
    ['notes', t('tabs.notes'), t('tabs.tasks')],
  ])('with "%s" active marks it selected in the accent colour', (active, selected, other) => {
    render(<TabBar active={active} onSelect={() => undefined} />);
    const tabs = screen.getAllByRole('tab');
    expect(tabs.map((tab) => tab.textContent)).toEqual([t('tabs.tasks'), t('tabs.notes')]);
    const on = screen.getByRole('tab', { name: selected });
    const off = screen.getByRole('tab', { name: other });
    expect(on.getAttribute('aria-selected')).toBe('true');
    expect(off.getAttribute('aria-selected')).toBe('false');
    expect(labelColour(on)).toBe('rgb(10, 121, 111)');
    expect(LIGHT_PALETTE.accent).toBe('#0A796F');
    expect(labelColour(off)).toBe('rgb(91, 111, 108)');
  });

  it('reports a press on the other tab and ignores one on the active tab', () => {
    const onSelect = vi.fn();
    render(<TabBar active="todo" onSelect={onSelect} />);
    fireEvent.click(screen.getByRole('tab', { name: t('tabs.tasks') }));
    expect(onSelect).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('tab', { name: t('tabs.notes') }));
    expect(onSelect).toHaveBeenCalledExactlyOnceWith('notes');
  });
});
