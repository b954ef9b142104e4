// A note's public link: read, created, published or switched off, and revoked through the
// companion backend. Answers that arrive after the dialog closed are dropped.

import {
  createShare,
  fetchShare,
  revokeShare,
  updateShare,
  type Share,
} from '../../foundation/backend';
import { failureText } from '../../foundation/network';
import type { ChangeStatus } from './membersController';
import { ownsShare } from './shareRules';
import { ViewStore } from './viewStore';

export interface ShareView {
  readonly share: Share | null;
  readonly status: ChangeStatus;
  readonly error: string | null;
  /** The link is the note's own, not inherited from a note that contains it. */
  readonly own: boolean;
}

export const INITIAL_SHARE: ShareView = { share: null, status: 'loading', error: null, own: true };

export interface ShareCalls {
  fetchShare: typeof fetchShare;
  createShare: typeof createShare;
  updateShare: typeof updateShare;
  revokeShare: typeof revokeShare;
}

const BACKEND_CALLS: ShareCalls = { fetchShare, createShare, updateShare, revokeShare };

export class ShareController extends ViewStore<ShareView> {
  private noteId: string | null = null;
  private generation = 0;

  constructor(private readonly calls: ShareCalls = BACKEND_CALLS) {
    super(INITIAL_SHARE);
  }

  /** Loads the link of `noteId` (or stops, with null). */
  open(noteId: string | null): void {
    this.generation += 1;
    this.noteId = noteId;
    if (noteId) void this.load(noteId, this.generation);
  }

  readonly create = (): Promise<Share | null> => this.step((id) => this.calls.createShare(id));

  readonly setPublished = async (published: boolean): Promise<void> => {
    const share = this.view().share;
    if (!share) return;
    await this.step((id) => this.calls.updateShare(id, share.id, published));
  };

  /** The switch: publishes or switches off the link, making it first when there is none. */
  readonly switchTo = async (published: boolean): Promise<void> => {
    if (this.view().share) return this.setPublished(published);
    const made = await this.create();
    if (made) await this.setPublished(published);
  };

  readonly revoke = async (): Promise<void> => {
    const share = this.view().share;
    if (!share) return;
    await this.step(async (id) => {
      await this.calls.revokeShare(id, share.id);
      return null;
    });
  };

  dispose(): void {
    this.open(null);
  }

  private async load(noteId: string, generation: number): Promise<void> {
    this.update({ status: 'loading' });
    try {
      const share = await this.calls.fetchShare(noteId);
      if (generation !== this.generation) return;
      this.update({ share, status: 'ready', error: null, own: ownsShare(share, noteId) });
    } catch (failure) {
      if (generation === this.generation)
        this.update({ status: 'error', error: failureText(failure) });
    }
  }

  /** One change: its result becomes the link; a failure leaves the link as it was. */
  private async step(send: (noteId: string) => Promise<Share | null>): Promise<Share | null> {
    const noteId = this.noteId;
    if (!noteId) return null;
    const generation = this.generation;
    this.update({ status: 'working', error: null });
    try {
      const share = await send(noteId);
      if (generation !== this.generation) return null;
      this.update({ share, status: 'ready', own: ownsShare(share, noteId) });
      return share;
    } catch (failure) {
      if (generation === this.generation)
        this.update({ status: 'error', error: failureText(failure) });
      return null;
    }
  }
}
