import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { committedText } from './InlineTaskEditor';
import { TaskRow, type TaskRowProps } from './TaskRow';
import type { TaskNode } from './todoDoc';

const task = (change: Partial<TaskNode> = {}): TaskNode => ({
  type: 'task',
  id: 'task-1',
  indent: '',
  checked: false,
  rawText: 'Buy milk',
  ...change,
});

function row(props: Partial<TaskRowProps> = {}) {
  const handlers = {
    onToggle: vi.fn(),
    onEdit: vi.fn(),
    onSubmitEdit: vi.fn(),
    onCancelEdit: vi.fn(),
    onMenu: vi.fn(),
  };
  render(<TaskRow task={task()} last={false} editing={false} {...handlers} {...props} />);
  return handlers;
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('TaskRow', () => {
  it('bounces the box and reports the toggle when the box is pressed', () => {
    const animate = vi.fn();
    HTMLElement.prototype.animate = animate;
    const { onToggle } = row();
    fireEvent.click(screen.getByRole('checkbox', { name: 'Buy milk' }));
    expect(onToggle).toHaveBeenCalledWith('task-1');
    expect(animate).toHaveBeenCalledTimes(1);
    Reflect.deleteProperty(HTMLElement.prototype, 'animate');
  });

  it('shows the text with its line breaks and escapes read, and opens the editor on a press', () => {
    const { onEdit } = row({ task: task({ rawText: 'first\\nsecond \\*' }) });
    const text = screen.getByRole('button', { name: /^first\s+second \*$/ });
    expect(text.textContent).toBe('first\nsecond *');
    fireEvent.click(text);
    expect(onEdit).toHaveBeenCalledWith('task-1');
  });

  it('strikes a checked task through and shifts an indented one right', () => {
    row({ task: task({ checked: true, indent: '\t\t' }) });
    const box = screen.getByRole('checkbox', { name: 'Buy milk' });
    expect(box.getAttribute('aria-checked')).toBe('true');
    expect(screen.getByRole('button', { name: 'Buy milk' }).style.textDecoration).toBe(
      'line-through',
    );
    expect((box.closest('[data-task-row]') as HTMLElement).style.paddingLeft).toBe('26px');
  });

  it('opens its menu from a button named for assistive technology', () => {
    const { onMenu } = row();
    const button = screen.getByRole('button', { name: 'More actions' });
    expect(button.getAttribute('aria-describedby')).toBe(
      screen.getByRole('button', { name: 'Buy milk' }).id,
    );
    fireEvent.click(button);
    expect(onMenu).toHaveBeenCalledWith('task-1');
  });

  it('commits once: an Escape followed by a blur is one cancel', () => {
    const { onCancelEdit, onSubmitEdit } = row({ editing: true });
    const field = screen.getByRole('textbox', { name: 'Task text' });
    fireEvent.change(field, { target: { value: 'other' } });
    fireEvent.keyDown(field, { key: 'Escape' });
    fireEvent.blur(field);
    expect(onCancelEdit).toHaveBeenCalledTimes(1);
    expect(onSubmitEdit).not.toHaveBeenCalled();
  });

  it('commits a changed text on Ctrl+Enter, trimmed', () => {
    const { onSubmitEdit } = row({ editing: true });
    const field = screen.getByRole('textbox', { name: 'Task text' });
    fireEvent.change(field, { target: { value: ' Buy milk\nand eggs ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onSubmitEdit).not.toHaveBeenCalled();
    fireEvent.keyDown(field, { key: 'Enter', ctrlKey: true });
    expect(onSubmitEdit).toHaveBeenCalledWith('task-1', 'Buy milk\nand eggs');
  });
});

describe('committedText', () => {
  it.each([
    ['  Buy milk  ', 'Buy milk', null],
    ['   ', 'Buy milk', null],
    ['', 'Buy milk', null],
    ['  new text\\', 'old', 'new text\\'],
    ['\n  spaced start', 'spaced start x', 'spaced start'],
  ])('%j edited from %j commits %j', (value, initial, expected) => {
    expect(committedText(value, initial)).toBe(expected);
  });
});
