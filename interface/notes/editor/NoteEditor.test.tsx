import {
  act,
  cleanup,
  createEvent,
  fireEvent,
  render,
  screen,
  within,
} from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ActionSheetHost } from '../../foundation/ActionSheetHost';
import type { AttachmentFlow } from './attachmentFlow';
import { NoteEditor, type NoteEditorProps } from './NoteEditor';

afterEach(cleanup);

/** The editor with its owner's side: the body it reports is kept and shown back. */
function showEditor(body: string, props: Partial<NoteEditorProps> = {}) {
  const reported: string[] = [];
  function Owner({ version = 0 }: { version?: number }) {
    const [value, setValue] = useState(body);
    const [title, setTitle] = useState('Plans');
    return (
      <NoteEditor
        title={title}
        onTitleChange={setTitle}
        value={value}
        onChange={(markdown) => {
          reported.push(markdown);
          setValue(markdown);
        }}
        sourceVersion={version}
        documentId="doc-1"
        {...props}
      />
    );
  }
  const view = render(
    <>
      <Owner />
      <ActionSheetHost />
    </>,
  );
  return { ...view, reported, body: () => reported.at(-1) ?? body };
}

const toolbarButton = (name: string) =>
  within(screen.getByRole('toolbar')).getByRole('button', { name });
const bodyInput = () => screen.getByRole('textbox', { name: 'Note content' });
const rows = () => [...document.querySelectorAll<HTMLElement>('[data-block-id]')];

describe('NoteEditor', () => {
  it('enables the formatting buttons only while a block has the focus, and marks the active kind', () => {
    showEditor('# Title\n\ntext');
    expect(toolbarButton('Bold')).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByText('Title'));
    expect(toolbarButton('Bold')).toHaveProperty('disabled', false);
    expect(toolbarButton('Large heading').getAttribute('aria-pressed')).toBe('true');
    expect(toolbarButton('Heading').getAttribute('aria-pressed')).toBe('false');
    expect(document.activeElement).toBe(bodyInput());
  });

  it('shows one block at a time as an input, the others formatted', () => {
    showEditor('**a**\n\n`code`\n\n---');
    expect(screen.queryByRole('textbox', { name: 'Note content' })).toBeNull();
    fireEvent.click(screen.getByText('a'));
    expect(bodyInput().textContent).toBe('a');
    fireEvent.click(screen.getByText('code'));
    expect(screen.getAllByRole('textbox', { name: 'Note content' })).toHaveLength(1);
    expect(screen.getByText('a').tagName).toBe('STRONG');
    // A rule never takes the focus.
    fireEvent.click(rows()[2]!.querySelector('hr')!);
    expect(bodyInput().textContent).toBe('code');
  });

  it('edits a block that holds an image as its Markdown, in a plain field', () => {
    showEditor('see ![x](/a.png) here');
    fireEvent.click(screen.getByText(/see/));
    const field = bodyInput();
    expect(field.tagName).toBe('TEXTAREA');
    expect((field as HTMLTextAreaElement).value).toBe('see ![x](/a.png) here');
  });

  it('ticks a task from its box without taking the focus from the block being edited', () => {
    const { body } = showEditor('- [ ] call Bob\n\nnotes');
    fireEvent.click(screen.getByText('notes'));
    const input = bodyInput();
    fireEvent.click(screen.getByRole('checkbox', { name: 'call Bob' }));
    expect(body()).toBe('- [x] call Bob\n\nnotes');
    expect(screen.getByRole('checkbox', { name: 'call Bob' }).getAttribute('aria-checked')).toBe(
      'true',
    );
    expect(bodyInput()).toBe(input);
  });

  it("puts the title's return key and the tail area on the body", () => {
    const { body } = showEditor('---\n\nfirst');
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Note title' }), { key: 'Enter' });
    expect(bodyInput().textContent).toBe('first');
    fireEvent.click(screen.getByRole('button', { name: 'Keep writing' }));
    expect(rows()).toHaveLength(3);
    expect(bodyInput().textContent).toBe('');
    // The new empty paragraph is part of the body, as an empty last block.
    expect(body()).toBe('---\n\nfirst\n\n');
  });

  it('moves a list item in and out with Tab and Shift+Tab, and leaves Tab alone elsewhere', () => {
    const { body } = showEditor('- a\n- b\n\ntext');
    fireEvent.click(screen.getByText('b'));
    fireEvent.keyDown(bodyInput(), { key: 'Tab' });
    expect(body()).toBe('- a\n  - b\n\ntext');
    fireEvent.keyDown(bodyInput(), { key: 'Tab', shiftKey: true });
    expect(body()).toBe('- a\n- b\n\ntext');
    fireEvent.click(screen.getByText('text'));
    const tab = createEvent.keyDown(bodyInput(), { key: 'Tab' });
    fireEvent(bodyInput(), tab);
    expect(tab.defaultPrevented).toBe(false);
  });

  it('shows the placeholder in the only block of an empty note', () => {
    showEditor('');
    expect(screen.getByText('Write something…')).toBeTruthy();
  });

  it('asks for a link address, adds https:// when it has no scheme, and can remove the link', () => {
    const { body } = showEditor('see docs');
    fireEvent.click(screen.getByText('see docs'));
    act(() => {
      const text = bodyInput().querySelector('[data-run]')!.firstChild!;
      document.getSelection()!.setBaseAndExtent(text, 4, text, 8);
      document.dispatchEvent(new Event('selectionchange'));
    });
    fireEvent.click(toolbarButton('Link'));
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText('docs')).toBeTruthy();
    expect(within(dialog).queryByRole('button', { name: 'Remove' })).toBeNull();
    const field = within(dialog).getByRole('textbox', { name: 'Link address' });
    fireEvent.change(field, { target: { value: ' example.org/docs ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(body()).toBe('see [docs](https://example.org/docs)');
    expect(screen.queryByRole('dialog')).toBeNull();

    fireEvent.click(toolbarButton('Link'));
    const again = screen.getByRole('dialog');
    expect(within(again).getByRole('textbox', { name: 'Link address' })).toHaveProperty(
      'value',
      'https://example.org/docs',
    );
    fireEvent.click(within(again).getByRole('button', { name: 'Remove' }));
    expect(body()).toBe('see docs');
  });

  it('inserts an uploaded attachment after the focused block, the image button busy meanwhile', async () => {
    let finish: (value: { markdown: string }) => void = () => {};
    const upload = vi.fn(() => new Promise<{ markdown: string }>((resolve) => (finish = resolve)));
    const flow: AttachmentFlow = {
      pick: async () => ({
        uri: 'file:///a.png',
        name: 'a.png',
        contentType: 'image/png',
        size: 3,
        kind: 'image',
      }),
      upload,
    };
    const { body } = showEditor('one\n\ntwo', { attachments: flow });
    fireEvent.click(screen.getByText('one'));
    await act(async () => fireEvent.click(toolbarButton('Image from photos')));
    expect(upload).toHaveBeenCalledWith(expect.objectContaining({ name: 'a.png' }), 'doc-1');
    expect(toolbarButton('Attach a file')).toHaveProperty('disabled', true);
    await act(async () => finish({ markdown: '![a.png](/api/attachments.redirect?id=9)' }));
    expect(body()).toBe('one\n\n![a.png](/api/attachments.redirect?id=9)\n\n\n\ntwo');
    expect(toolbarButton('Attach a file')).toHaveProperty('disabled', false);
  });

  it('tells an attachment failure and leaves the body as it was', async () => {
    const flow: AttachmentFlow = {
      pick: async () => ({
        uri: 'file:///a.pdf',
        name: 'a.pdf',
        contentType: 'application/pdf',
        size: 3,
        kind: 'file',
      }),
      upload: async () => {
        throw new Error('Upload refused (HTTP 413).');
      },
    };
    const { reported } = showEditor('one', { attachments: flow });
    await act(async () => fireEvent.click(toolbarButton('Attach a file')));
    const sheet = screen.getByRole('dialog', { name: 'Attachment not uploaded' });
    expect(sheet.textContent).toContain('Upload refused (HTTP 413).');
    expect(reported).toEqual([]);
  });

  it('offers no attach buttons without an attachment flow', () => {
    showEditor('one');
    expect(
      within(screen.getByRole('toolbar')).queryByRole('button', { name: 'Attach a file' }),
    ).toBeNull();
  });
});
