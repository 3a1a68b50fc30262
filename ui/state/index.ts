// The application-wide stores that the screens observe and call.
export * from "./session";
export type { StoreClient } from "./client";
