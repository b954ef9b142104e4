import { vi } from 'vitest';

// jsdom lays nothing out, so the to-do list's scrolling column would have no height and show no
// rows. This gives that column the height of a window, enough for every row of a small list.

const WINDOW_HEIGHT_PX = 800;

export function giveListRoom(): void {
  const height = Object.getOwnPropertyDescriptor(Element.prototype, 'clientHeight')!.get!;
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (
    this: HTMLElement,
  ) {
    return this.hasAttribute('data-todo-scroll') ? WINDOW_HEIGHT_PX : height.call(this);
  });
}
