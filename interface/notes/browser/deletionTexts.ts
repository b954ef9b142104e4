import { OutlineHttpError } from '../../foundation/errors';
import { failureText } from '../../foundation/network';
import { t, type TextParams } from '../../foundation/text';
import type { TextKey } from '../../foundation/catalogue';

/** How many notes a collection is counted up to before the "more than" text is used. */
export const NOTE_COUNT_LIMIT = 100;

/** What deleting a collection takes with it, from the count of its notes (null: unknown). */
export function collectionDeletionMessage(count: number | null): string {
  if (count === null) return t('collections.deleteUnknownNotes');
  if (count === 0) return t('collections.deleteEmpty');
  if (count >= NOTE_COUNT_LIMIT) {
    return t('collections.deleteManyNotes', { count: NOTE_COUNT_LIMIT });
  }
  return t('collections.deleteWithNotes', { count });
}

/** Why a deletion failed: a permission hint for a refusal with 403, else the failure's text. */
export function deletionFailureMessage(failure: unknown, scopeKey: TextKey, params?: TextParams) {
  if (failure instanceof OutlineHttpError && failure.status === 403) return t(scopeKey, params);
  return failureText(failure) || t('common.unknownError');
}
