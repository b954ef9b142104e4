import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { Centered } from './Centered';

afterEach(cleanup);

it('fills its parent and centres its content both ways', () => {
  render(
    <Centered>
      <span>busy</span>
    </Centered>,
  );
  const { style } = screen.getByText('busy').parentElement!;
  expect([
    style.flexGrow,
    style.display,
    style.alignItems,
    style.justifyContent,
    style.width,
  ]).toEqual(['1', 'flex', 'center', 'center', '100%']);
});
