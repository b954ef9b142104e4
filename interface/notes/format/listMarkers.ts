import type { Block, BulletMarker } from './block';

/**
 * The bullet written for each bulleted item, null for every other block. An item read from text
 * keeps the bullet it was read with. A new item (one without a bullet of its own) that would
 * share one list with items of the other kind starts a list of its own instead: Outline's server
 * drops a list of plain items that ends in a task, and turns the plain items of a task list into
 * tasks. It takes the bullet the server writes for its kind ("-" for a task, "*" for a plain
 * item), or "+" when the item before it already uses that one.
 */
export function listMarkers(blocks: readonly Block[]): (BulletMarker | null)[] {
  const previous = new Map<number, { task: boolean; marker: BulletMarker }>();
  return blocks.map((block) => {
    if (block.type !== 'list') {
      previous.clear();
      return null;
    }
    for (const depth of previous.keys()) if (depth > block.depth) previous.delete(depth);
    if (block.ordered) {
      previous.delete(block.depth);
      return null;
    }
    const task = block.checked !== null;
    let marker: BulletMarker = block.marker ?? '*';
    const before = previous.get(block.depth);
    if (block.marker === undefined && before && before.task !== task) {
      marker = task ? '-' : '*';
      if (marker === before.marker) marker = '+';
    }
    previous.set(block.depth, { task, marker });
    return marker;
  });
}
