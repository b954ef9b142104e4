// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createConfig, stripTrailingSlashes, type DesktopConfig } from './config';

const missing = (name: string) =>
  `Missing "${name}" in app config. Check the .env file (OUTLINE_URL, OUTLINE_CLIENT_ID, OUTLINE_DOC_ID) and restart the dev server.`;

const desktop = (outlineUrl: string, todoDocId = 'tasks-AbCdE12345'): DesktopConfig => ({
  outlineUrl,
  todoDocId,
  richApiUrl: '',
});

describe('stripTrailingSlashes', () => {
  it.each([
    ['https://outline.example.com//', 'https://outline.example.com'],
    ['https://outline.example.com/', 'https://outline.example.com'],
    ['https://outline.example.com', 'https://outline.example.com'],
    ['https://a.example/x//y///', 'https://a.example/x//y'],
    ['///', ''],
    ['', ''],
  ])('%j becomes %j', (text, expected) => {
    expect(stripTrailingSlashes(text)).toBe(expected);
  });
});

describe('createConfig', () => {
  it('takes the host configuration, without trailing slashes on the URL', () => {
    const config = createConfig(desktop('https://outline.example.com//', ' doc-Id/ '), {});
    expect(config.outlineUrl).toBe('https://outline.example.com');
    expect(config.outlineDocId).toBe(' doc-Id/ ');
    expect(config.publicUrl).toBeNull();
  });

  it('prefers the host configuration over build settings', () => {
    const config = createConfig(desktop('https://host.example'), {
      outlineUrl: 'https://built.example',
      outlineDocId: 'built',
      publicUrl: 'https://tarn.example///',
    });
    expect(config.outlineUrl).toBe('https://host.example');
    expect(config.outlineDocId).toBe('tasks-AbCdE12345');
    expect(config.publicUrl).toBe('https://tarn.example');
  });

  it('falls back to build settings outside the host', () => {
    const config = createConfig(null, { outlineUrl: 'https://built.example/', outlineDocId: 'd' });
    expect(config.outlineUrl).toBe('https://built.example');
    expect(config.outlineDocId).toBe('d');
  });

  it.each([
    ['outlineUrl', {}],
    ['outlineDocId', {}],
    ['outlineUrl', { outlineUrl: '' }],
    ['outlineDocId', { outlineDocId: '' }],
  ] as const)('fails reading %s when it is not set', (name, settings) => {
    const config = createConfig(null, settings);
    expect(() => config[name]).toThrow(missing(name));
  });

  it('treats an empty public URL as none', () => {
    expect(createConfig(null, { publicUrl: '' }).publicUrl).toBeNull();
  });

  it('works every property out again on each read', () => {
    const host = desktop('https://one.example');
    const config = createConfig(host, {});
    host.outlineUrl = 'https://two.example/';
    expect(config.outlineUrl).toBe('https://two.example');
  });
});

describe('the page configuration', () => {
  beforeEach(() => {
    vi.resetModules();
  });
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it('reads the object the host placed on the page', async () => {
    vi.stubGlobal('__TARN_CONFIG__', desktop('https://outline.example//'));
    const { CONFIG, DESKTOP_CONFIG } = await import('./config');
    expect(DESKTOP_CONFIG?.todoDocId).toBe('tasks-AbCdE12345');
    expect(CONFIG.outlineUrl).toBe('https://outline.example');
    expect(CONFIG.publicUrl).toBeNull();
  });

  it('has no host configuration outside the host, and says what is missing', async () => {
    const { CONFIG, DESKTOP_CONFIG } = await import('./config');
    expect(DESKTOP_CONFIG).toBeNull();
    expect(() => CONFIG.outlineUrl).toThrow(missing('outlineUrl'));
    expect(() => CONFIG.outlineDocId).toThrow(missing('outlineDocId'));
  });
});
