// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { claimDocument, isClaimed } from './claims';

describe('claimDocument', () => {
  it('holds the document until every claim is released', () => {
    const first = claimDocument('d1');
    const second = claimDocument('d1');
    expect(isClaimed('d1')).toBe(true);
    first();
    expect(isClaimed('d1')).toBe(true);
    second();
    expect(isClaimed('d1')).toBe(false);
  });

  it('releases once however often the release function is called', () => {
    const first = claimDocument('d2');
    const second = claimDocument('d2');
    first();
    first();
    expect(isClaimed('d2')).toBe(true);
    second();
    expect(isClaimed('d2')).toBe(false);
  });

  it('keeps documents apart', () => {
    const release = claimDocument('d3');
    expect(isClaimed('d4')).toBe(false);
    release();
  });
});
