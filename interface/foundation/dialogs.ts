import { canPresentActionSheet, presentActionSheet } from './actionSheet';
import { t } from './text';

export interface DestructiveConfirmation {
  title: string;
  message: string;
  confirmLabel: string;
  cancelLabel: string;
  onConfirm: () => void;
}

/** Asks before a destructive step; `onConfirm` runs only when the user confirms. */
export function confirmDestructive({
  title,
  message,
  confirmLabel,
  cancelLabel,
  onConfirm,
}: DestructiveConfirmation): void {
  if (canPresentActionSheet()) {
    presentActionSheet({
      title,
      message,
      actions: [{ label: confirmLabel, destructive: true, onPress: onConfirm }],
      cancelLabel,
    });
  } else if (globalThis.confirm(`${title}\n\n${message}`)) {
    onConfirm();
  }
}

/** Shows a message with a single dismiss action. */
export function notify(title: string, message: string): void {
  if (canPresentActionSheet()) {
    presentActionSheet({ title, message, actions: [], cancelLabel: t('common.ok') });
  } else {
    globalThis.alert(`${title}\n\n${message}`);
  }
}

export interface Choice {
  label: string;
  /** Drawn as a destructive action in the sheet. */
  destructive?: boolean;
  onPress: () => void;
}

export interface ChoiceRequest {
  title: string;
  message?: string;
  choices: readonly Choice[];
  cancelLabel: string;
}

/**
 * Offers several actions. Without a sheet host each choice is put as its own yes-or-no question,
 * in order, until one is accepted.
 */
export function chooseAction({ title, message, choices, cancelLabel }: ChoiceRequest): void {
  if (canPresentActionSheet()) {
    presentActionSheet({
      title,
      message,
      actions: choices.map(({ label, destructive = false, onPress }) => ({
        label,
        destructive,
        onPress,
      })),
      cancelLabel,
    });
    return;
  }
  const question = message ? `${title}\n\n${message}` : title;
  const accepted = choices.find((choice) => globalThis.confirm(`${question}\n\n${choice.label}?`));
  accepted?.onPress();
}
