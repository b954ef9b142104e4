import { useEffect, useState, useSyncExternalStore } from 'react';
import { MembersController, type MembersView } from './membersController';
import { ShareController, type ShareView } from './shareController';
import type { ShareTarget } from './shareRules';

export type MembersState = MembersView &
  Pick<MembersController, 'setQuery' | 'invite' | 'setPermission' | 'remove'>;

/** The members of `target`, loaded each time the dialog becomes visible. */
export function useMembers(target: ShareTarget | null, visible: boolean): MembersState {
  const [controller] = useState(() => new MembersController());
  const view = useSyncExternalStore(controller.subscribe, controller.view);
  const kind = target?.kind;
  const id = target?.id;
  useEffect(() => {
    controller.open(visible && kind && id ? { kind, id, title: '' } : null);
    return () => controller.open(null);
  }, [controller, visible, kind, id]);
  return {
    ...view,
    setQuery: controller.setQuery,
    invite: controller.invite,
    setPermission: controller.setPermission,
    remove: controller.remove,
  };
}

export type ShareState = ShareView &
  Pick<ShareController, 'create' | 'setPublished' | 'revoke' | 'switchTo'>;

/** The public link of a note, loaded while `enabled`. */
export function useShare(noteId: string | null, enabled: boolean): ShareState {
  const [controller] = useState(() => new ShareController());
  const view = useSyncExternalStore(controller.subscribe, controller.view);
  useEffect(() => {
    controller.open(enabled ? noteId : null);
    return () => controller.open(null);
  }, [controller, noteId, enabled]);
  return {
    ...view,
    create: controller.create,
    setPublished: controller.setPublished,
    revoke: controller.revoke,
    switchTo: controller.switchTo,
  };
}
