// The one application-wide client, made from the build settings and the real
// browser objects. Tests that need a fake replace this module
// (vi.mock("@ui/backend/instance", ...)) with a client from createBackendClient.
import { settings } from "@ui/settings";
import { createBackendClient, type BackendClient } from "./client";
import { reachability } from "./reachability";

export const backend: BackendClient = createBackendClient({
  projectUrl: settings.projectUrl,
  publishableKey: settings.publishableKey,
  clientInfo: settings.clientInfo,
  onReachability: reachability.report,
});
