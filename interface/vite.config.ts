import { resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

const here = import.meta.dirname;

// The page document lives in assets/; the build writes one script, one style sheet and the
// font files next to it in dist/, which the host embeds and serves from its own scheme.
export default defineConfig({
  root: resolve(here, '../assets'),
  base: './',
  publicDir: false,
  plugins: [react()],
  server: { fs: { allow: [resolve(here, '..')] } },
  build: {
    outDir: resolve(here, 'dist'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    rollupOptions: {
      output: {
        entryFileNames: 'tarn.js',
        assetFileNames: (info) =>
          (info.names?.[0] ?? '').endsWith('.css') ? 'tarn.css' : 'fonts/[name][extname]',
      },
    },
  },
  test: {
    root: here,
    include: ['{foundation,sync,todo,notes}/**/*.test.{ts,tsx}'],
    environment: 'jsdom',
  },
});
