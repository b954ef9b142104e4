// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { inviteMessage, inviteSubject, mailtoLink, type Invitation } from './invitation';
import { sendInvite, shareText, type InviteChannels } from './sendInvite';

const note: Invitation = {
  title: 'Groceries',
  kind: 'document',
  id: 'n1',
  webUrl: null,
  name: 'Ada Maria Rossi',
};

describe('invitation texts', () => {
  it('greets the first name of a note invitation and links the note', () => {
    expect(inviteSubject(note, 'en')).toBe('Tarn — Groceries');
    expect(inviteMessage(note, 'en', null).split('\n')).toEqual([
      'Hi Ada, I shared the note "Groceries" with you on Tarn.',
      '',
      'Open it in Tarn: https://tarn.app/note/n1',
    ]);
  });

  it('opens without a name, adds the browser link and the download line when given', () => {
    const lines = inviteMessage(
      { ...note, name: '  ', webUrl: 'https://o.test/s/1' },
      'en',
      'https://get.example',
    ).split('\n');
    expect(lines[0]).toBe('I shared the note "Groceries" with you on Tarn.');
    expect(lines.slice(3)).toEqual([
      'Or in the browser: https://o.test/s/1',
      '',
      "Don't have Tarn yet? https://get.example",
    ]);
  });

  it('says untitled in the interface language for a collection without a title', () => {
    const collection: Invitation = {
      title: '',
      kind: 'collection',
      id: 'c1',
      webUrl: null,
      name: null,
    };
    expect(inviteSubject(collection, 'it')).toContain('senza titolo');
    expect(inviteMessage(collection, 'en', null)).toContain('https://tarn.app/collection/c1');
  });

  it('encodes the mail link', () => {
    expect(mailtoLink('a+b@x.org', 'S & T', 'l1\nl2')).toBe(
      'mailto:a%2Bb%40x.org?subject=S%20%26%20T&body=l1%0Al2',
    );
  });
});

describe('sending an invitation', () => {
  const channels = (over: Partial<InviteChannels>): InviteChannels => ({
    openLink: vi.fn(async () => true),
    copy: vi.fn(async () => undefined),
    ...over,
  });

  it('mails a member with an address', async () => {
    const used = channels({});
    expect(await sendInvite(note, 'ada@example.com', used)).toBe(true);
    expect(used.openLink).toHaveBeenCalledWith(
      expect.stringMatching(/^mailto:ada%40example\.com\?subject=/),
    );
    expect(used.copy).not.toHaveBeenCalled();
  });

  it('copies when the mail program does not open, or there is no address', async () => {
    const refused = channels({ openLink: vi.fn(async () => false) });
    expect(await sendInvite(note, 'ada@example.com', refused)).toBe(true);
    expect(refused.copy).toHaveBeenCalledOnce();
    const noAddress = channels({});
    expect(await sendInvite(note, null, noAddress)).toBe(true);
    expect(noAddress.openLink).not.toHaveBeenCalled();
    expect(noAddress.copy).toHaveBeenCalledOnce();
  });

  it('prefers the share sheet, falls back on the clipboard, and reports a failed copy', async () => {
    const sheet = channels({ share: vi.fn(async () => undefined) });
    expect(await shareText('m', 't', sheet)).toBe(true);
    expect(sheet.copy).not.toHaveBeenCalled();
    const broken = channels({ share: vi.fn(async () => Promise.reject(new Error('x'))) });
    expect(await shareText('m', 't', broken)).toBe(true);
    expect(broken.copy).toHaveBeenCalledOnce();
    expect(
      await shareText('m', 't', channels({ copy: async () => Promise.reject(new Error('no')) })),
    ).toBe(false);
  });
});
