// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { Share } from '../../foundation/backend';
import { ShareController, type ShareCalls } from './shareController';

const made: Share = { id: 's1', documentId: 'n1', published: false, url: 'https://o.test/s/s1' };

function fakeCalls(initial: Share | null): ShareCalls {
  return {
    fetchShare: vi.fn(async () => initial),
    createShare: vi.fn(async () => made),
    updateShare: vi.fn(async (_doc, _id, published: boolean) => ({ ...made, published })),
    revokeShare: vi.fn(async () => undefined),
  };
}

const settle = () => new Promise((resume) => setTimeout(resume, 0));

describe('ShareController', () => {
  it('creates the link and then publishes it when the switch is turned on without one', async () => {
    const calls = fakeCalls(null);
    const share = new ShareController(calls);
    share.open('n1');
    await settle();
    await share.switchTo(true);
    expect(calls.createShare).toHaveBeenCalledWith('n1');
    expect(calls.updateShare).toHaveBeenCalledWith('n1', 's1', true);
    expect(share.view()).toMatchObject({ status: 'ready', share: { published: true }, own: true });
  });

  it('publishes nothing when creating fails, and shows why', async () => {
    const calls = fakeCalls(null);
    calls.createShare = vi.fn(async () =>
      Promise.reject(new Error('Backend shares/create failed (HTTP 500)')),
    );
    const share = new ShareController(calls);
    share.open('n1');
    await settle();
    await share.switchTo(true);
    expect(calls.updateShare).not.toHaveBeenCalled();
    expect(share.view()).toMatchObject({
      status: 'error',
      share: null,
      error: 'Backend shares/create failed (HTTP 500)',
    });
  });

  it('revokes the link, and marks a link of another document as inherited', async () => {
    const calls = fakeCalls(made);
    const share = new ShareController(calls);
    share.open('n1');
    await settle();
    await share.revoke();
    expect(calls.revokeShare).toHaveBeenCalledWith('n1', 's1');
    expect(share.view().share).toBeNull();

    const inherited = new ShareController(fakeCalls({ ...made, documentId: 'parent' }));
    inherited.open('n1');
    await settle();
    expect(inherited.view().own).toBe(false);
  });

  it('drops a link that arrives after the dialog closed', async () => {
    let answer!: (share: Share) => void;
    const calls = fakeCalls(null);
    calls.fetchShare = vi.fn(() => new Promise<Share>((resolve) => (answer = resolve)));
    const share = new ShareController(calls);
    share.open('n1');
    share.open(null);
    answer(made);
    await settle();
    expect(share.view().share).toBeNull();
  });
});
