// Test-only: stands in for the application's backend instance in the account
// screens' tests (`vi.mock("@ui/backend/instance", () => import("./test-backend"))`):
// a real client over a scripted fetch, whose answers the tests set up.
import { createTestClient } from "@ui/backend/testing";

const test = createTestClient();

export const backend = test.client;
export const service = { fetch: test.fetch };
