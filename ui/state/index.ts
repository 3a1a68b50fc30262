// The application-wide stores that the screens observe and call:
//   useSessionStore    who is signed in, the profile, the account operations
//   useRecipeStore     all recipes, one full recipe, create/update/delete
//   useFavoritesStore  the member's favourites and the favourite toggle
//   usePlanCount       how many recipes this device's cooking plan holds
// The stores only later screens use are imported from their own modules,
// which create them when loaded, so they travel with those screens:
//   useCommentStore    (./comments) the comments of the open recipe, and
//                      formatRelativeTime, the age shown beside each
//   usePlanStore       (./plan) this device's cooking plan (kept in local storage)
// plus useCategories() (categories.ts); and for reading without a network
// (offline/):
//   useConnectionStore whether the service can be reached
//   useRecipePhoto     a recipe photo from the service or the offline copy
export * from "./session";
export * from "./recipes";
export * from "./categories";
export * from "./favorites";
export * from "./plan-count";
export type { StoreClient } from "./client";
export { rereadOnReconnect } from "./reconnect";
export { onReconnect, OfflineRefusal, useReadOnReconnect, useConnectionStore, useRecipePhoto, type RecipePhotoSource } from "./offline";
