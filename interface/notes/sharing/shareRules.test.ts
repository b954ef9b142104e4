// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { avatarInitial, candidatesOf, ownsShare, pairMembers, sentPermission } from './shareRules';

const ada = { id: 'a', name: 'Ada Rossi', email: 'ada@example.com' };
const bruno = { id: 'b', name: 'Bruno Verdi' };

describe('share rules', () => {
  it('pairs memberships with their users in Outline order and drops the unpaired', () => {
    const members = pairMembers({
      memberships: [
        { userId: 'b', permission: 'read' },
        { userId: 'x', permission: 'read' },
        { userId: 'a', permission: 'admin' },
      ],
      users: [ada, bruno],
    });
    expect(members).toEqual([
      { user: bruno, permission: 'read' },
      { user: ada, permission: 'admin' },
    ]);
  });

  it('never lists a member among the candidates', () => {
    expect(candidatesOf([ada, bruno], [{ user: bruno, permission: 'read' }])).toEqual([ada]);
  });

  it.each([
    ['read', 'read'],
    ['read_write', 'read_write'],
    ['admin', 'read_write'],
  ])('sends %s as %s', (chosen, sent) => {
    expect(sentPermission(chosen)).toBe(sent);
  });

  it.each([
    [{ id: '1', name: '  émile ' }, 'É'],
    [{ id: '1', name: ' ', email: 'zed@example.com' }, 'Z'],
    [{ id: '1', name: '' }, '?'],
  ])('the circle of %j shows %s', (user, letter) => {
    expect(avatarInitial(user)).toBe(letter);
  });

  it('tells an own link from one inherited from a containing note', () => {
    const share = { id: 's', url: 'https://o/s/s', published: true };
    expect(ownsShare(null, 'n')).toBe(true);
    expect(ownsShare({ ...share, documentId: '' }, 'n')).toBe(true);
    expect(ownsShare({ ...share, documentId: 'n' }, 'n')).toBe(true);
    expect(ownsShare({ ...share, documentId: 'parent' }, 'n')).toBe(false);
  });
});
