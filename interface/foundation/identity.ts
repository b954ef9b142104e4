import { takeEarlyUser } from './earlyAnswers';
import { NetworkError } from './errors';
import { failureText, PENDING, withDeadline } from './network';
import { fetchCurrentUser } from './outline';
import type { OutlineUser } from './outlineTypes';
import { cacheIdentity, cachedIdentity, forgetOffline } from '../sync/offlineStore';

/** How long the signed-in user is awaited before the copy kept on this device is shown. */
export const IDENTITY_DEADLINE_MS = 1200;

/** Where an identity load delivers; `isLatest` turns false once a newer load or a sign-out came. */
export interface IdentitySink {
  isLatest(): boolean;
  publish(user: OutlineUser | null): void;
  fail(message: string): void;
}

/**
 * Reads the signed-in user from Outline (or takes `read`, a reading already under way). A slow answer is preceded by the device's copy; an
 * answer naming a different user than that copy erases the offline data of the previous one.
 */
export async function loadIdentity(
  sink: IdentitySink,
  read: Promise<OutlineUser | null> = takeEarlyUser() ?? fetchCurrentUser(),
): Promise<void> {
  const request = read;
  try {
    let answer = await withDeadline(request, IDENTITY_DEADLINE_MS);
    if (answer === PENDING) {
      const cached = await cachedIdentity();
      if (sink.isLatest() && cached) sink.publish(cached);
      answer = await request;
    }
    if (!sink.isLatest()) return;
    sink.publish(answer);
    const cached = await cachedIdentity();
    if (cached && answer && cached.id !== answer.id) await forgetOffline();
    if (answer) await cacheIdentity(answer);
  } catch (failure) {
    if (failure instanceof NetworkError) {
      const cached = await cachedIdentity();
      if (!sink.isLatest()) return;
      if (cached) {
        sink.publish(cached);
        return;
      }
    }
    const message = failureText(failure);
    console.error('[tarn] identità non caricata:', message);
    if (sink.isLatest()) sink.fail(message);
  }
}
