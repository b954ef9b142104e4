// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { TodoDocController } from './todoDocController';

describe('the view of the to-do controller', () => {
  it('stays the same value, and nobody is told, when a change holds only the values it has', () => {
    const controller = new TodoDocController('doc-1');
    controller.attach();
    let told = 0;
    controller.subscribe(() => (told += 1));
    const view = controller.getView();

    // Already polling at the full rate: waking up or coming back to the screen changes nothing.
    controller.wake();
    controller.setVisible(false);
    controller.setVisible(true);
    expect(controller.getView()).toBe(view);
    expect(told).toBe(0);
  });
});
