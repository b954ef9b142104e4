// Who has access to a note or a collection: the members read from Outline, the people search,
// and the changes sent through the companion backend. Runs on the page's one event loop; every
// answer checks that it is still wanted (the dialog open on the same target, the latest search).

import {
  addCollectionMember,
  addMember,
  removeCollectionMember,
  removeMember,
} from '../../foundation/backend';
import { OutlineHttpError } from '../../foundation/errors';
import { failureText } from '../../foundation/network';
import { listCollectionMembers, listDocumentMembers, searchUsers } from '../../foundation/outline';
import type { MemberList, OutlineUser } from '../../foundation/outlineTypes';
import { t } from '../../foundation/text';
import {
  MIN_QUERY_LENGTH,
  candidatesOf,
  pairMembers,
  sentPermission,
  type Member,
  type ShareTarget,
} from './shareRules';
import { ViewStore } from './viewStore';

/** Quiet time after the last keystroke before the people search runs. */
export const SEARCH_DEBOUNCE_MS = 300;

export type ChangeStatus = 'loading' | 'ready' | 'working' | 'error';

export interface MembersView {
  readonly members: readonly Member[];
  readonly status: ChangeStatus;
  readonly error: string | null;
  readonly query: string;
  readonly candidates: readonly OutlineUser[];
  /** The trimmed query differs from the text last searched for. */
  readonly searching: boolean;
}

export const INITIAL_MEMBERS: MembersView = {
  members: [],
  status: 'loading',
  error: null,
  query: '',
  candidates: [],
  searching: false,
};

/** The calls the controller makes; the real ones by default. */
export interface MembersCalls {
  listDocumentMembers: (id: string) => Promise<MemberList>;
  listCollectionMembers: (id: string) => Promise<MemberList>;
  searchUsers: (query: string) => Promise<OutlineUser[]>;
  addMember: typeof addMember;
  removeMember: typeof removeMember;
  addCollectionMember: typeof addCollectionMember;
  removeCollectionMember: typeof removeCollectionMember;
}

const OUTLINE_CALLS: MembersCalls = {
  listDocumentMembers,
  listCollectionMembers,
  searchUsers,
  addMember,
  removeMember,
  addCollectionMember,
  removeCollectionMember,
};

export class MembersController extends ViewStore<MembersView> {
  private target: ShareTarget | null = null;
  /** Bumped when the dialog closes or its target changes: older answers are dropped. */
  private generation = 0;
  private searchGeneration = 0;
  private searched = '';
  private found: readonly OutlineUser[] = [];
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly calls: MembersCalls = OUTLINE_CALLS) {
    super(INITIAL_MEMBERS);
  }

  /** The dialog shows `target` (or is closed, with null): loads its members when it opens. */
  open(target: ShareTarget | null): void {
    this.generation += 1;
    this.target = target;
    this.stopTimer();
    if (target) void this.load();
  }

  /** The typed query: searched for once typing pauses. */
  readonly setQuery = (query: string): void => {
    this.update({ query, searching: query.trim() !== this.searched });
    this.stopTimer();
    if (!this.target) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.search(query.trim());
    }, SEARCH_DEBOUNCE_MS);
  };

  readonly setPermission = (user: OutlineUser, permission: string): Promise<void> =>
    this.change((target) =>
      target.kind === 'document'
        ? this.calls.addMember(target.id, user.id, sentPermission(permission))
        : this.calls.addCollectionMember(target.id, user.id, sentPermission(permission)),
    );

  readonly invite = (user: OutlineUser, permission: string): Promise<void> => {
    this.stopTimer();
    this.searched = '';
    this.found = [];
    this.searchGeneration += 1;
    this.update({ query: '', candidates: [], searching: false });
    return this.setPermission(user, permission);
  };

  readonly remove = (user: OutlineUser): Promise<void> =>
    this.change((target) =>
      target.kind === 'document'
        ? this.calls.removeMember(target.id, user.id)
        : this.calls.removeCollectionMember(target.id, user.id),
    );

  dispose(): void {
    this.open(null);
  }

  private stopTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private async load(): Promise<void> {
    const target = this.target;
    if (!target) return;
    const generation = this.generation;
    this.update({ status: 'loading' });
    try {
      await this.reload(target, generation);
    } catch (failure) {
      if (generation === this.generation)
        this.update({ status: 'error', error: this.loadFailure(target, failure) });
    }
  }

  private async reload(target: ShareTarget, generation: number): Promise<void> {
    const list =
      target.kind === 'document'
        ? await this.calls.listDocumentMembers(target.id)
        : await this.calls.listCollectionMembers(target.id);
    if (generation !== this.generation) return;
    const members = pairMembers(list);
    this.update({
      members,
      status: 'ready',
      error: null,
      candidates: candidatesOf(this.found, members),
    });
  }

  private loadFailure(target: ShareTarget, failure: unknown): string {
    if (
      target.kind === 'collection' &&
      failure instanceof OutlineHttpError &&
      failure.status === 403
    ) {
      return t('collections.membersScope');
    }
    return failureText(failure);
  }

  private async search(query: string): Promise<void> {
    this.searched = query;
    const searchGeneration = ++this.searchGeneration;
    const generation = this.generation;
    this.update({ searching: this.view().query.trim() !== query });
    if (query.length < MIN_QUERY_LENGTH) {
      this.found = [];
      this.update({ candidates: [] });
      return;
    }
    let found: OutlineUser[];
    try {
      found = await this.calls.searchUsers(query);
    } catch {
      found = [];
    }
    if (searchGeneration !== this.searchGeneration || generation !== this.generation) return;
    this.found = found;
    this.update({ candidates: candidatesOf(found, this.view().members) });
  }

  private async change(send: (target: ShareTarget) => Promise<void>): Promise<void> {
    const target = this.target;
    if (!target) return;
    const generation = this.generation;
    this.update({ status: 'working', error: null });
    try {
      await send(target);
      if (generation !== this.generation) return;
      await this.reload(target, generation);
    } catch (failure) {
      if (generation === this.generation)
        this.update({ status: 'error', error: failureText(failure) });
    }
  }
}
