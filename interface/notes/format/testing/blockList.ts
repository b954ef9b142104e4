import type { Block } from '../block';
import { nextBlockId } from '../blockId';
import type { BlockShape } from './blockShape';

/** Blocks with fresh ids from the page counter, as the reader would give them. */
export function blockList(...list: BlockShape[]): Block[] {
  return list.map((shape) => ({ ...shape, id: nextBlockId() }) as Block);
}
