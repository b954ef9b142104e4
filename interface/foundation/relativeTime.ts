import { t } from './text';

const MINUTE_S = 60;
const HOUR_S = 3600;
const DAY_S = 86_400;

/**
 * How long ago `timestamp` was, as a short text: "just now", minutes, hours, "yesterday", days,
 * and from 30 days on the date (with the year when it is not the current one). The empty text
 * when the timestamp cannot be read; a time in the future reads as now.
 */
export function formatRelative(
  timestamp: string | null | undefined,
  now: Date = new Date(),
): string {
  const time = typeof timestamp === 'string' ? Date.parse(timestamp) : Number.NaN;
  if (Number.isNaN(time)) return '';
  const seconds = Math.max(0, Math.round((now.getTime() - time) / 1000));
  if (seconds < MINUTE_S) return t('time.now');
  if (seconds < HOUR_S) return t('time.minutes', { count: Math.floor(seconds / MINUTE_S) });
  if (seconds < DAY_S) {
    const hours = Math.floor(seconds / HOUR_S);
    return hours === 1 ? t('time.hour') : t('time.hours', { count: hours });
  }
  const days = Math.floor(seconds / DAY_S);
  if (days === 1) return t('time.yesterday');
  if (days < 30) return t('time.days', { count: days });
  const date = new Date(time);
  const month = t('time.months').split(' ')[date.getMonth()] ?? '';
  const day = `${date.getDate()} ${month}`;
  return date.getFullYear() === now.getFullYear() ? day : `${day} ${date.getFullYear()}`;
}
