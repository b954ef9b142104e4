import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { registerSheetPresenter, type ActionSheet } from '../../foundation/actionSheet';
import { translate } from '../../foundation/text';
import type { ListItem } from './browserTypes';
import {
  deleteCollectionAsked,
  deleteNote,
  offerCollectionActions,
  offerNoteActions,
} from './deletions';

const host = await vi.hoisted(async () =>
  (await import('../../foundation/testSupport/fakeHost')).installFakeHost(),
);

const en = (key: Parameters<typeof translate>[1], params?: Record<string, string | number>) =>
  translate('en', key, params);

let sheets: ActionSheet[] = [];
let unregister = () => undefined as void;
const lastSheet = () => sheets.at(-1)!;
const press = (label: string) =>
  lastSheet()
    .actions.find((action) => action.label === label)!
    .onPress();
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  host.reset();
  sheets = [];
  unregister = registerSheetPresenter((sheet) => sheets.push(sheet));
});

afterEach(() => unregister());

const row = (id: string, title: string, extra: Partial<ListItem> = {}): ListItem => ({
  document: { id, title, icon: null, collectionId: 'c1' },
  ...extra,
});

function noteDeletion(item: ListItem) {
  return { item, todoDocId: 'todo', removeNote: vi.fn(), refresh: vi.fn() };
}

describe('deleting a note', () => {
  it('never deletes the to-do document', () => {
    const deletion = noteDeletion(row('todo', 'Tasks'));
    deleteNote(deletion);
    expect(lastSheet()).toMatchObject({
      title: en('notes.deleteProtectedTitle'),
      message: en('notes.deleteProtected'),
      actions: [],
    });
    expect(deletion.removeNote).not.toHaveBeenCalled();
  });

  it.each([
    [
      'a tree row with children',
      row('d', 'Plans', { depth: 0, hasChildren: true }),
      'notes.deleteWithChildren',
      'Plans',
    ],
    ['a flat row, whatever it holds in Outline', row('d', 'Plans'), 'notes.deleteMessage', 'Plans'],
    ['an untitled row', row('d', '  '), 'notes.deleteMessage', en('common.untitled')],
  ] as const)(
    'asks about %s, then removes it at once and deletes it',
    async (_name, item, key, name) => {
      const document = host.outline.addDocument({ id: 'd', title: 'Plans', collectionId: 'c1' });
      const deletion = noteDeletion(item);
      deleteNote(deletion);
      expect(lastSheet()).toMatchObject({
        title: en('notes.deleteTitle'),
        message: en(key, { name }),
      });
      press(en('common.delete'));
      expect(deletion.removeNote).toHaveBeenCalledWith('d');
      await settle();
      expect(document.deletedAt).toBeTruthy();
      expect(deletion.refresh).not.toHaveBeenCalled();
    },
  );

  it.each([
    ['a refusal with 403 as the permission hint', { status: 403 }, en('notes.deleteScope')],
    [
      'another refusal as it came',
      { status: 500, message: 'boom' },
      'Outline documents.delete failed (HTTP 500): boom',
    ],
  ])('tells %s and brings the list back', async (_name, fault, message) => {
    host.outline.addDocument({ id: 'd', title: 'Plans' });
    host.outline.failNext('documents.delete', fault);
    const deletion = noteDeletion(row('d', 'Plans'));
    deleteNote(deletion);
    press(en('common.delete'));
    await settle();
    expect(lastSheet()).toMatchObject({ title: en('notes.deleteFailedTitle'), message });
    expect(deletion.refresh).toHaveBeenCalled();
  });

  it('offers a note inside the row and deleting it from the row menu', () => {
    const onNewChild = vi.fn();
    const item = row('d', 'Plans', {});
    item.document.icon = '🌿';
    offerNoteActions({ ...noteDeletion(item), onNewChild });
    expect(lastSheet().title).toBe('🌿 Plans');
    expect(lastSheet().actions.map((a) => [a.label, a.destructive])).toEqual([
      [en('notes.newChild'), false],
      [en('notes.deleteLabel'), true],
    ]);
    press(en('notes.newChild'));
    expect(onNewChild).toHaveBeenCalledWith(item);
  });
});

describe('deleting a collection', () => {
  const collection = (
    id: string,
    abilities: { canManage?: boolean; canDelete?: boolean } = {},
  ) => ({
    id,
    name: 'Work',
    icon: '💼',
    canManage: true,
    canDelete: true,
    ...abilities,
  });

  it("never deletes the user's own collection", async () => {
    const removeCollection = vi.fn();
    await deleteCollectionAsked({
      collection: collection('own'),
      ownCollectionId: 'own',
      removeCollection,
    });
    expect(lastSheet().title).toBe(en('collections.deleteProtectedTitle'));
    expect(host.outline.methods()).toEqual([]);
  });

  it.each([
    [0, en('collections.deleteEmpty')],
    [7, en('collections.deleteWithNotes', { count: 7 })],
    [99, en('collections.deleteWithNotes', { count: 99 })],
    [100, en('collections.deleteManyNotes', { count: 100 })],
  ])('counts %i notes into the question', async (count, message) => {
    host.outline.addCollection({ id: 'c1', name: 'Work' });
    for (let index = 0; index < count; index++)
      host.outline.addDocument({ title: `n${index}`, collectionId: 'c1' });
    await deleteCollectionAsked({
      collection: collection('c1'),
      ownCollectionId: 'own',
      removeCollection: vi.fn(),
    });
    expect(host.outline.calls[0]!.body).toMatchObject({ collectionId: 'c1', limit: 100 });
    expect(lastSheet()).toMatchObject({
      title: en('collections.deleteTitle', { name: '💼 Work' }),
      message,
    });
  });

  it('says the count is unknown when counting fails, and deletes on confirmation', async () => {
    host.outline.addCollection({ id: 'c1', name: 'Work' });
    host.outline.failNext('documents.list', { status: 500 });
    const removeCollection = vi.fn();
    await deleteCollectionAsked({
      collection: collection('c1'),
      ownCollectionId: 'own',
      removeCollection,
    });
    expect(lastSheet().message).toBe(en('collections.deleteUnknownNotes'));
    press(en('common.delete'));
    await settle();
    expect(host.outline.collections).toEqual([]);
    expect(removeCollection).toHaveBeenCalledWith('c1');
  });

  it('tells a refusal with the permission hint and keeps the collection', async () => {
    host.outline.addCollection({ id: 'c1', name: 'Work' });
    host.outline.failNext('collections.delete', { status: 403 });
    const removeCollection = vi.fn();
    await deleteCollectionAsked({
      collection: collection('c1'),
      ownCollectionId: 'own',
      removeCollection,
    });
    press(en('common.delete'));
    await settle();
    expect(lastSheet()).toMatchObject({
      title: en('collections.deleteFailedTitle'),
      message: en('collections.deleteScope'),
    });
    expect(removeCollection).not.toHaveBeenCalled();
  });

  it.each([
    ['both', {}, [en('collections.share'), en('collections.delete')]],
    ['sharing only', { canDelete: false }, [en('collections.share')]],
    ['deleting only', { canManage: false }, [en('collections.delete')]],
  ])('offers %s as allowed', (_name, abilities, labels) => {
    offerCollectionActions({
      collection: collection('c1', abilities),
      ownCollectionId: 'own',
      removeCollection: vi.fn(),
      share: vi.fn(),
    });
    expect(lastSheet().title).toBe('💼 Work');
    expect(lastSheet().actions.map((action) => action.label)).toEqual(labels);
  });

  it("tells a guest that the collection is someone else's", () => {
    offerCollectionActions({
      collection: collection('c1', { canManage: false, canDelete: false }),
      ownCollectionId: 'own',
      removeCollection: vi.fn(),
    });
    expect(lastSheet()).toMatchObject({
      title: en('collections.guestTitle'),
      message: en('collections.guest'),
    });
  });
});
