import { failureText, PENDING, withDeadline } from '../../foundation/network';
import type { SaveResult } from './noteEditorController';

/** How long leaving a note waits for its last save. */
export const CLOSE_DEADLINE_MS = 1_200;

/** What leaving a note comes to: go, or ask first because the last save did not get through. */
export type CloseOutcome = 'leave' | 'conflict' | 'error';

/**
 * Saves what is pending and says whether the note may close. A save still under way at the
 * deadline lets the note close when that is safe (the note exists and its version is in the
 * outbox); otherwise the save's own result decides.
 */
export async function closeNote(
  flush: () => Promise<SaveResult>,
  canLeaveEarly: boolean,
  deadlineMs: number = CLOSE_DEADLINE_MS,
): Promise<CloseOutcome> {
  const saving = flush();
  try {
    const first = await withDeadline(saving, deadlineMs);
    if (first === PENDING && canLeaveEarly) return 'leave';
    const result = first === PENDING ? await saving : first;
    return result === 'saved' || result === 'offline' ? 'leave' : result;
  } catch (failure) {
    // A save never fails this way; should it, the user is asked rather than losing the text.
    console.error(failureText(failure));
    return 'error';
  }
}
