import { defineConfig } from 'vitest/config'
import vue from '@vitejs/plugin-vue'
import tailwindcss from '@tailwindcss/vite'
import { iconSetsPlugin } from './tooling/iconSets'

// The page is served from the companion's own asset table: relative asset
// paths, no inline module preload polyfill (the policy allows only 'self' scripts).
export default defineConfig({
  plugins: [vue(), tailwindcss(), iconSetsPlugin()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 16000,
    assetsInlineLimit: 0,
  },
  server: { host: '127.0.0.1', port: 1420, strictPort: true },
  test: {
    environment: 'jsdom',
    include: ['tests/**/*.test.ts'],
    // The first test of a file loads the dashboard's modules, which takes
    // seconds on a busy machine.
    testTimeout: 20000,
  },
})
