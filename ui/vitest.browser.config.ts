import { defineConfig } from "vitest/config";

// Browser tests drive Chromium against the built page; one browser at a time keeps two cores calm.
export default defineConfig({
  test: {
    include: ["tests/browser/**/*.test.ts"],
    environment: "node",
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
