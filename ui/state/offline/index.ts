// Reading without a network: whether the service can be reached
// (`useConnectionStore`, connection.ts), the copy of what was read on this
// device (`OfflineCopy`, copy.ts, over the storage interface of storage.ts),
// the stores' helpers to read through it and to refuse writes (reads.ts),
// and the recipe photos shown from it (photos.ts).
export * from "./connection";
export * from "./copy";
export * from "./reads";
export * from "./storage";
export { appOffline, offlineCopy, useConnectionStore } from "./instance";
export { useRecipePhoto, type RecipePhotoSource } from "./photos";
