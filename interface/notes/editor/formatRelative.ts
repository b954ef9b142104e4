import { t } from '../../foundation/text';

const MINUTE_S = 60;
const HOUR_S = 60 * MINUTE_S;
const DAY_S = 24 * HOUR_S;
const MONTH_DAYS = 30;

/**
 * How long ago `timestamp` was, in words: "just now", minutes, hours, "yesterday", days, and
 * from 30 days on the date itself (with the year when it is not the current one). The empty
 * text for a time that cannot be read.
 */
export function formatRelative(
  timestamp: string | number | Date,
  now: number = Date.now(),
): string {
  const time = new Date(timestamp).getTime();
  if (Number.isNaN(time)) return '';
  const seconds = Math.max(0, Math.round((now - time) / 1000));
  if (seconds < MINUTE_S) return t('time.now');
  if (seconds < HOUR_S) return t('time.minutes', { count: Math.floor(seconds / MINUTE_S) });
  if (seconds < DAY_S) {
    const hours = Math.floor(seconds / HOUR_S);
    return hours === 1 ? t('time.hour') : t('time.hours', { count: hours });
  }
  const days = Math.floor(seconds / DAY_S);
  if (days === 1) return t('time.yesterday');
  if (days < MONTH_DAYS) return t('time.days', { count: days });
  const date = new Date(time);
  const month = t('time.months').split(' ')[date.getMonth()] ?? '';
  const day = `${date.getDate()} ${month}`;
  return date.getFullYear() === new Date(now).getFullYear() ? day : `${day} ${date.getFullYear()}`;
}
