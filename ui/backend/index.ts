/*
 * Backend access for the interface.
 *
 *   import { backend, RecipeListSelect } from "@ui/backend";
 *
 * Database (every call is awaitable and resolves to `{ data, error }`; it
 * never throws for a refusal or a network failure — `error` is a BackendError
 * with `message`, `code`, `details`, `hint`, `status` (0: no answer)):
 *
 *   backend.from("recipes").select(RecipeListSelect).order("created_at", { ascending: false })
 *   backend.from("recipes").select(RecipeDetailSelect).eq("id", id).single()      // 406/PGRST116 when not exactly one
 *   backend.from("favorites").select("id").eq("user_id", u).eq("recipe_id", r).maybeSingle()  // null when none
 *   backend.from("recipes").select(RecipeListSelect).in("id", ids)                 // duplicates dropped
 *   backend.from("morvent_families").select("*").order("name").range(0, 999)
 *   backend.from("comments").insert(row).select(CommentSelect).single()            // written row back
 *   backend.from("profiles").update(changes).eq("id", userId)                      // data null
 *   backend.from("recipes").delete().eq("id", id)
 *   backend.rpc("create_recipe_with_related", args)                                // data: the new id
 *
 * Typed select lists (selects.ts) carry their row type; with a plain column
 * string the table's row type is assumed, or give one: `.select<{ id: string }>("id")`.
 * Queries are immutable: each call returns a new query; nothing is sent until
 * it is awaited.
 *
 * Session (all resolve, none throws for a refusal or a network failure):
 *
 *   backend.auth.getSession()            -> { data: { session }, error }
 *   backend.auth.onAuthStateChange(cb)   -> unsubscribe(); cb(event, session), first "INITIAL_SESSION"
 *   backend.auth.storedSession()         -> the session kept on the device, as stored (no request, no lock)
 *   backend.auth.signUp({ email, password, data })         -> { data: { user, session }, error }
 *   backend.auth.signInWithPassword({ email, password })   -> { data: { user, session }, error }
 *   backend.auth.signOut()               -> { error }   (session kept when the service was not told)
 *   backend.auth.signOut({ force: true }) -> { error }  (session removed whatever the answer)
 *   backend.auth.updateUser({ data } | { password, current_password }) -> { data: { user }, error }
 *   backend.auth.resetPasswordForEmail(email)   -> { error }   (the same answer for unknown addresses)
 *   backend.auth.verifyOtp({ email, token, type: "recovery" }) -> { data: { user, session }, error }
 *
 * Files:
 *
 *   backend.storage.from(bucket).upload(path, file, { upsert, contentType }) -> { data: { path }, error }
 *   backend.storage.from(bucket).remove([path])    -> { data: null, error }
 *   backend.storage.from(bucket).getPublicUrl(path) -> string
 *   publicRecipeImageUrl(path), publicAvatarUrl(path)            (storage.ts)
 *   uploadImageFile(file, bucket, basePath, upsert?) -> path; throws on refusal (storage.ts)
 *
 * Connection: after every request the application's client tells
 * `reachability` (reachability.ts) whether an answer came back.
 *
 * Tests: createBackendClient takes fake fetch, storage, timers, clock,
 * visibility and console; testing.ts has small fakes for them.
 */
export { backend } from "./instance";
export { createBackendClient } from "./client";
export type {
  AuthAnswer,
  AuthApi,
  AuthCallback,
  BackendClient,
  BackendClientOptions,
  BucketApi,
  SessionAnswer,
  SignOutOptions,
  UploadOptions,
  UserAnswer,
  UserAttributes,
} from "./client";
export { BackendError } from "./errors";
export { reachability } from "./reachability";
export type { Query, Result, TableRef } from "./query";
export * from "./selects";
export * from "./storage";
export type * from "./records";
