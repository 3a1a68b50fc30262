// SessionStore: who is signed in (session, user), the member's profile, and
// the account operations of the account and profile screens. It follows the
// backend client's session events; the other stores read `user` from it at
// the moment of each call.
import { create, type StoreApi, type UseBoundStore } from "zustand";
import { backend } from "@ui/backend/instance";
import type { Id, ProfileWithFamily, Session, User } from "@ui/backend/records";
import { ProfileSelect } from "@ui/backend/selects";
import { AVATARS_BUCKET, uploadImageFile } from "@ui/backend/storage";
import { nowIso, type StoreClient } from "./client";
import { appOffline, attempt, isOffline, isUnanswered, refuseOffline, type OfflineCopy, type OfflineSupport } from "./offline";

/** How long the start-up waits for the first session answer before it shows the screens anyway. */
export const INITIALIZE_FALLBACK_MS = 5_000;

export const NOT_AUTHENTICATED = "Not authenticated";
/** Raised by `updatePassword` when the current password is refused; the screen tells it apart. */
export const WRONG_PASSWORD = "WRONG_PASSWORD";

export interface SignUpValues {
  email: string;
  password: string;
  displayName: string;
  morventFamilyId: Id | null;
}

export interface ProfileChanges {
  displayName: string;
  morventFamilyId: Id | null;
  /** A file replaces the picture, null removes it, absent (undefined) keeps it. */
  avatarFile?: File | null;
}

export interface SessionStore {
  session: Session | null;
  /** The session's user; null without session. */
  user: User | null;
  /** The signed-in member's profile with its Morvent family; null until read (or when there is none). */
  profile: ProfileWithFamily | null;
  /** True while sign-up, sign-in or sign-out runs. */
  isLoading: boolean;
  /** True once the first session answer arrived (or failed, or the fallback fired); never false again. */
  isInitialized: boolean;
  /** The invitation code last found valid (trimmed), which the sign-up carries; null before. */
  invitationCode: string | null;

  /** Starts following the session; returns the function that stops following it. */
  initialize(): () => void;
  /** Loads the own profile, creating it from the sign-up metadata when there is none. Never raises. */
  fetchProfile(): Promise<void>;
  /** Whether the (trimmed) code is an active invitation code; a valid one is kept for the sign-up. Never raises. */
  validateInviteCode(code: string): Promise<boolean>;
  /** Sends the kept invitation code along; raises the service's error. The session follows from the session event. */
  signUp(values: SignUpValues): Promise<void>;
  /** Raises the service's error. The session follows from the session event. */
  signIn(email: string, password: string): Promise<void>;
  /** Raises the service's error and then leaves everything as it was. */
  signOut(): Promise<void>;
  /** Raises "Not authenticated", the upload's error or the profile update's error. */
  updateProfile(changes: ProfileChanges): Promise<void>;
  /** Raises "Not authenticated", "WRONG_PASSWORD" or the service's error of the update. */
  updatePassword(currentPassword: string, newPassword: string): Promise<void>;
  /** Asks for a recovery code by e-mail (the same answer for unknown addresses). Raises the service's error. */
  requestPasswordRecovery(email: string): Promise<void>;
  /** Signs in with an e-mailed recovery code (blanks around it dropped). Raises the service's error. */
  verifyRecoveryCode(email: string, code: string): Promise<void>;
  /** Sets the new password of the session a recovery code started. Raises "Not authenticated" or the service's error. */
  setRecoveredPassword(newPassword: string): Promise<void>;
  /** Raises the service's error and then changes nothing. */
  deleteAccount(): Promise<void>;
}

export type SessionStoreHook = UseBoundStore<StoreApi<SessionStore>>;

const signedOut = { session: null, user: null, profile: null } as const;

/**
 * The store over a client. With `offline`, a member whose session could not
 * be renewed for lack of connection stays signed in with the session kept on
 * the device, the profile is kept in the offline copy and read from it, and
 * account changes are refused while the service is out of reach.
 */
export function createSessionStore(client: StoreClient, offline?: OfflineSupport): SessionStoreHook {
  const copy = offline?.copy ?? null;
  return create<SessionStore>()((set, get) => {
    /**
     * The session the client still keeps on the device when it could not be
     * renewed for lack of connection (a refused renewal removes it).
     */
    function keptOffline(): Session | null {
      return offline ? client.auth.storedSession() : null;
    }

    /** Applies a session (or none) as the client reported it. */
    function follow(reported: Session | null): void {
      const session = reported ?? (isOffline(offline) ? keptOffline() : null);
      const user = session?.user ?? null;
      set({ session, user });
      if (user) void get().fetchProfile();
      else set({ profile: null });
    }

    /** The own profile row; `unanswered` when the service could not be reached. */
    async function readProfile(userId: Id): Promise<{ row: ProfileWithFamily | null; unanswered: boolean }> {
      const { data, error } = await attempt(offline, () => client.from("profiles").select(ProfileSelect).eq("id", userId).single());
      return { row: error ? null : data, unanswered: isUnanswered(error) };
    }

    /** A profile read for a member who is still the one signed in. */
    function stillSignedIn(userId: Id): boolean {
      return get().user?.id === userId;
    }

    return {
      session: null,
      user: null,
      profile: null,
      isLoading: false,
      isInitialized: false,
      invitationCode: null,

      initialize() {
        const fallback = setTimeout(() => {
          if (get().isInitialized) return;
          // Without a connection the session may still be waiting for its
          // renewal; the member it belongs to is shown meanwhile.
          const kept = isOffline(offline) && !get().session ? keptOffline() : null;
          if (kept) set({ session: kept, user: kept.user ?? null });
          set({ isInitialized: true });
          if (kept?.user) void get().fetchProfile();
        }, INITIALIZE_FALLBACK_MS);

        client.auth.getSession().then(
          ({ data, error }) => {
            clearTimeout(fallback);
            const session = error ? (isUnanswered(error) ? keptOffline() : null) : (data.session ?? null);
            const user = session?.user ?? null;
            set({ session, user, isInitialized: true });
            if (user) void get().fetchProfile();
          },
          () => {
            clearTimeout(fallback);
            set({ isInitialized: true });
          },
        );

        return client.auth.onAuthStateChange((_event, session) => follow(session));
      },

      async fetchProfile() {
        try {
          const user = get().user;
          if (!user) return;
          const { row: found, unanswered } = await readProfile(user.id);
          // An answer for a member who has signed out meanwhile is dropped.
          if (!stillSignedIn(user.id)) return;
          if (found) {
            set({ profile: found });
            void copy?.keepProfile(user.id, found);
            return;
          }
          if (unanswered && offline) {
            // Without a connection: the profile as last read on this device; nothing is created.
            const kept = await copy?.profile(user.id);
            if (kept && stillSignedIn(user.id)) set({ profile: kept });
            return;
          }

          const metadata = user.user_metadata ?? {};
          const displayName = metadata.display_name;
          if (typeof displayName !== "string" || displayName === "") return;
          const { error } = await client.from("profiles").insert({
            id: user.id,
            display_name: displayName,
            morvent_family_id: metadata.morvent_family_id ?? null,
          });
          if (error) {
            console.error("Failed to auto-create profile:", error);
            return;
          }
          const { row: created } = await readProfile(user.id);
          if (created && stillSignedIn(user.id)) {
            set({ profile: created });
            void copy?.keepProfile(user.id, created);
          }
        } catch {
          // Best effort: the previous profile stays; the screens cope with none.
        }
      },

      async validateInviteCode(code) {
        try {
          const trimmed = code.trim();
          const { data, error } = await client.rpc("is_invitation_code_valid", { p_code: trimmed });
          const valid = !error && data === true;
          if (valid) set({ invitationCode: trimmed });
          return valid;
        } catch {
          return false;
        }
      },

      async signUp({ email, password, displayName, morventFamilyId }) {
        set({ isLoading: true });
        try {
          const { error } = await client.auth.signUp({
            email,
            password,
            data: {
              display_name: displayName,
              morvent_family_id: morventFamilyId ?? null,
              invitation_code: get().invitationCode,
            },
          });
          if (error) throw error;
        } finally {
          set({ isLoading: false });
        }
      },

      async signIn(email, password) {
        set({ isLoading: true });
        try {
          const { error } = await client.auth.signInWithPassword({ email, password });
          if (error) throw error;
        } finally {
          set({ isLoading: false });
        }
      },

      async signOut() {
        set({ isLoading: true });
        try {
          const { error } = await client.auth.signOut();
          if (error) throw error;
          set(signedOut);
        } finally {
          set({ isLoading: false });
        }
      },

      async updateProfile({ displayName, morventFamilyId, avatarFile }) {
        const user = get().user;
        if (!user) throw new Error(NOT_AUTHENTICATED);
        refuseOffline(offline);

        // The picture: a new file is stored first (its failure changes nothing);
        // the old picture of a removal or of a change of name goes only once
        // the row no longer names it.
        let avatarPath: string | null | undefined;
        let removeAfterwards: string | null = null;
        if (avatarFile === null) {
          avatarPath = null;
          removeAfterwards = get().profile?.avatar_path ?? null;
        } else if (avatarFile !== undefined) {
          const { preparePhoto } = await import("@ui/recipe/photo-canvas");
          const { photo } = await preparePhoto(avatarFile, "avatar");
          avatarPath = await uploadImageFile(photo, AVATARS_BUCKET, `${user.id}/avatar`, true, client);
          // A picture of another type (a large PNG stored as JPEG) lies under
          // another name: the old one goes once the row names the new one.
          const previous = get().profile?.avatar_path ?? null;
          if (previous !== null && previous !== avatarPath) removeAfterwards = previous;
        }

        try {
          await client.auth.updateUser({ data: { display_name: displayName, morvent_family_id: morventFamilyId } });
        } catch {
          // The metadata only seeds a missing profile; the row below is what counts.
        }

        const { error } = await client
          .from("profiles")
          .update({
            display_name: displayName,
            morvent_family_id: morventFamilyId,
            updated_at: nowIso(),
            ...(avatarPath !== undefined ? { avatar_path: avatarPath } : {}),
          })
          .eq("id", user.id);
        if (error) throw error;

        if (removeAfterwards) {
          try {
            await client.storage.from(AVATARS_BUCKET).remove([removeAfterwards]);
          } catch {
            // A picture left behind does no harm; the profile no longer names it.
          }
        }

        await get().fetchProfile();
      },

      async updatePassword(currentPassword, newPassword) {
        const user = get().user;
        if (!user || !user.email) throw new Error(NOT_AUTHENTICATED);
        refuseOffline(offline);
        const check = await client.auth.signInWithPassword({ email: user.email, password: currentPassword });
        if (check.error) throw new Error(WRONG_PASSWORD);
        const { error } = await client.auth.updateUser({ password: newPassword, current_password: currentPassword });
        if (error?.code === "current_password_invalid") throw new Error(WRONG_PASSWORD);
        if (error) throw error;
      },

      async requestPasswordRecovery(email) {
        refuseOffline(offline);
        const { error } = await client.auth.resetPasswordForEmail(email);
        if (error) throw error;
      },

      async verifyRecoveryCode(email, code) {
        refuseOffline(offline);
        const { error } = await client.auth.verifyOtp({ email, token: code.trim(), type: "recovery" });
        if (error) throw error;
      },

      async setRecoveredPassword(newPassword) {
        if (!get().user) throw new Error(NOT_AUTHENTICATED);
        refuseOffline(offline);
        const { error } = await client.auth.updateUser({ password: newPassword });
        if (error) throw error;
      },

      async deleteAccount() {
        refuseOffline(offline);
        const { error } = await client.rpc("delete_account", {});
        if (error) throw error;
        // The account is gone: its session must not stay on this device, even
        // when the service cannot be told (a restart would bring it back).
        try {
          await client.auth.signOut({ force: true });
        } catch {
          // The account is gone either way.
        }
        set(signedOut);
      },
    };
  });
}

/**
 * Removes what was read under a member from the offline copy whenever the
 * session goes from that member to none (sign-out, account deletion, end of
 * the session). Returns the function that stops watching.
 */
export function forgetMemberCopyOnSignOut(
  session: Pick<StoreApi<{ user: User | null }>, "subscribe">,
  copy: Pick<OfflineCopy, "forgetMember">,
): () => void {
  return session.subscribe((state, previous) => {
    if (previous.user && !state.user) void copy.forgetMember(previous.user.id);
  });
}

/** The application-wide session store. */
export const useSessionStore: SessionStoreHook = createSessionStore(backend, appOffline);
if (appOffline.copy) forgetMemberCopyOnSignOut(useSessionStore, appOffline.copy);
