import { resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

const here = import.meta.dirname;

/**
 * Names the built font files in the page's head, so the web view fetches them while it reads the
 * script instead of when the first render asks for the faces.
 */
function preloadFonts(): Plugin {
  return {
    name: 'tarn-preload-fonts',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler: (_html, { bundle }) =>
        Object.keys(bundle ?? {})
          .filter((file) => file.endsWith('.woff2'))
          .sort()
          .map((file) => ({
            tag: 'link',
            attrs: {
              rel: 'preload',
              as: 'font',
              type: 'font/woff2',
              crossorigin: true,
              href: `./${file}`,
            },
            injectTo: 'head',
          })),
    },
  };
}

// The page document lives in assets/; the build writes one script, one style sheet and the
// font files next to it in dist/, which the host embeds and serves from its own scheme.
export default defineConfig({
  root: resolve(here, '../assets'),
  base: './',
  publicDir: false,
  plugins: [react(), preloadFonts()],
  server: { fs: { allow: [resolve(here, '..')] } },
  build: {
    outDir: resolve(here, 'dist'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    rollupOptions: {
      output: {
        entryFileNames: 'tarn.js',
        assetFileNames: (info) => {
          const name = info.names?.[0] ?? '';
          if (name.endsWith('.css')) return 'tarn.css';
          return name.endsWith('.woff2') ? 'fonts/[name][extname]' : '[name][extname]';
        },
      },
    },
  },
  test: {
    root: here,
    include: ['{foundation,sync,todo,notes}/**/*.test.{ts,tsx}'],
    environment: 'jsdom',
  },
});
