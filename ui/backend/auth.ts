// The session operations of the auth API: sign-up, sign-in, sign-out, the
// user's changes and the recovery code, each in a turn of its own after
// everything asked for before it, so none sees a session half changed (the
// request for a recovery e-mail touches no session and needs none). Each
// resolves and never raises for a refusal or a network failure: the refusal
// comes back as `error`. A new session is stored before its SIGNED_IN is
// announced; a sign-out that could not tell the service keeps the session
// unless asked to force it.
import { BackendError, isRetryable } from "./errors";
import type { Session, User, UserMetadata } from "./records";
import type { AuthCallback, SessionTurn, Subscribers } from "./session-turns";
import type { SessionKeeping } from "./session-keeping";
import { isObject, isSessionAnswer, sessionFromAnswer, type StoredSession } from "./stored-session";
import { SESSION_OR_USER_MISSING, type Logger, type Transport } from "./transport";

export interface SessionAnswer {
  data: { session: Session | null };
  error: BackendError | null;
}

export interface AuthAnswer {
  data: { user: User | null; session: Session | null };
  error: BackendError | null;
}

export interface UserAnswer {
  data: { user: User | null };
  error: BackendError | null;
}

export interface UserAttributes {
  /** New user metadata. */
  data?: UserMetadata;
  password?: string;
  /** The password being replaced; the service asks for it with every new `password`, except shortly after a recovery code. */
  current_password?: string;
  email?: string;
}

export interface SignOutOptions {
  /**
   * Removes the stored session (and reports SIGNED_OUT) even when the service
   * could not be told or refused; the error is still returned. For a session
   * that must not outlive this call, such as that of a deleted account.
   */
  force?: boolean;
}

export interface AuthApi {
  /** The current session or null; refreshes first when it expires within 90 s. */
  getSession(): Promise<SessionAnswer>;
  /** Subscribes to AuthEvents; the first one is "INITIAL_SESSION". Returns the unsubscribe function. */
  onAuthStateChange(callback: AuthCallback): () => void;
  /**
   * The session kept on this device, as stored, without renewing it or
   * asking for the lock. It stays stored when a renewal finds no connection,
   * so it tells a member whose session could not be renewed offline apart
   * from one who signed out.
   */
  storedSession(): Session | null;
  signUp(credentials: { email: string; password: string; data: UserMetadata }): Promise<AuthAnswer>;
  signInWithPassword(credentials: { email: string; password: string }): Promise<AuthAnswer>;
  signOut(options?: SignOutOptions): Promise<{ error: BackendError | null }>;
  updateUser(attributes: UserAttributes): Promise<UserAnswer>;
  /** Asks the service to e-mail a recovery code to the address; the answer is the same whether it has an account or not. */
  resetPasswordForEmail(email: string): Promise<{ error: BackendError | null }>;
  /** Trades an e-mailed recovery code for a session, which is stored ("SIGNED_IN"). */
  verifyOtp(params: { email: string; token: string; type: "recovery" }): Promise<AuthAnswer>;
}

/** The user of an answer that is either the user itself or carries it in `user`; null when it is neither. */
function userOf(answer: unknown): User | null {
  const user = isObject(answer) && isObject(answer.user) ? answer.user : answer;
  return isObject(user) ? (user as User) : null;
}

const SESSION_MISSING = "Auth session missing!";

/** Refusals of a sign-out that still count as signed out. */
function signOutRefusalIgnored(error: BackendError): boolean {
  return error.status === 401 || error.status === 403 || error.status === 404 || error.code === "session_not_found";
}

export interface AuthApiOptions {
  stored: StoredSession;
  transport: Transport;
  keeping: SessionKeeping;
  subscribers: Subscribers;
  log: Logger;
}

export function createAuthApi({ stored, transport, keeping, subscribers, log }: AuthApiOptions): AuthApi {
  async function getSession(): Promise<SessionAnswer> {
    const { session, error } = await keeping.inTurn(keeping.loadSession);
    return { data: { session }, error };
  }

  function onAuthStateChange(callback: AuthCallback): () => void {
    const id = Symbol("subscriber");
    let active = true;
    // The subscription takes its turn like any other session work: it gets
    // the session as it stands after everything asked for before it, and
    // every event after that.
    keeping.inTurn(async (turn) => {
      if (!active) return;
      const { session } = await keeping.loadSession(turn);
      subscribers.add(id, callback);
      subscribers.callBack([callback], "INITIAL_SESSION", session).catch(() => undefined);
    }).catch((failure: unknown) => log.error("Subscribing to session changes failed:", failure));
    return () => {
      active = false;
      subscribers.delete(id);
    };
  }

  async function signUp(credentials: { email: string; password: string; data: UserMetadata }): Promise<AuthAnswer> {
    return keeping.inTurn(async (turn) => {
      const { answer, error, receivedAt } = await transport.authRequest({
        method: "POST",
        path: "/signup",
        body: {
          email: credentials.email,
          password: credentials.password,
          data: credentials.data,
          gotrue_meta_security: {},
          code_challenge: null,
          code_challenge_method: null,
        },
      });
      if (error) return { data: { user: null, session: null }, error };
      if (isSessionAnswer(answer)) return signedIn(turn, sessionFromAnswer(answer, receivedAt));
      return { data: { user: userOf(answer), session: null }, error: null };
    });
  }

  async function signInWithPassword(credentials: { email: string; password: string }): Promise<AuthAnswer> {
    return keeping.inTurn(async (turn) => {
      const { session, error } = await transport.tokenRequest("password", {
        email: credentials.email,
        password: credentials.password,
        gotrue_meta_security: {},
      });
      if (error || !session) return { data: { user: null, session: null }, error };
      return signedIn(turn, session);
    });
  }

  /** Keeps a new session from sign-up or sign-in and reports SIGNED_IN. */
  function signedIn(turn: SessionTurn, session: Session): AuthAnswer {
    stored.save(session);
    turn.announce("SIGNED_IN", session, true);
    return { data: { user: session.user, session }, error: null };
  }

  async function signOut(signOutOptions: SignOutOptions = {}): Promise<{ error: BackendError | null }> {
    return keeping.inTurn(async (turn) => {
      const forget = (error: BackendError | null) => {
        stored.remove();
        turn.announce("SIGNED_OUT", null, true);
        return { error };
      };
      const { session, error } = await keeping.loadSession(turn);
      if (error) {
        // A refusal of the renewal has already discarded the session and
        // told the subscribers; without network the session stays, unless
        // it must go in any case.
        if (!isRetryable(error)) return { error: null };
        return signOutOptions.force ? forget(error) : { error };
      }
      if (session?.access_token) {
        const { error: refusal } = await transport.authRequest({
          method: "POST",
          path: "/logout?scope=global",
          accessToken: session.access_token,
          readBody: false,
        });
        if (refusal && !signOutRefusalIgnored(refusal)) return signOutOptions.force ? forget(refusal) : { error: refusal };
      }
      return forget(null);
    });
  }

  async function updateUser(attributes: UserAttributes): Promise<UserAnswer> {
    return keeping.inTurn(async (turn) => {
      const { session, error } = await keeping.loadSession(turn);
      if (error) return { data: { user: null }, error };
      if (!session) return { data: { user: null }, error: new BackendError({ message: SESSION_MISSING, status: 0 }) };
      const { answer, error: refusal } = await transport.authRequest({
        method: "PUT",
        path: "/user",
        accessToken: session.access_token,
        body: { ...attributes, code_challenge: null, code_challenge_method: null },
      });
      if (refusal) return { data: { user: null }, error: refusal };
      const user = userOf(answer);
      if (!user) return { data: { user: null }, error: new BackendError({ message: SESSION_OR_USER_MISSING, status: 200 }) };
      const updated: Session = { ...session, user };
      stored.save(updated);
      turn.announce("USER_UPDATED", updated, true);
      return { data: { user: updated.user }, error: null };
    });
  }

  async function resetPasswordForEmail(email: string): Promise<{ error: BackendError | null }> {
    const { error } = await transport.authRequest({
      method: "POST",
      path: "/recover",
      body: { email, gotrue_meta_security: {}, code_challenge: null, code_challenge_method: null },
      readBody: false,
    });
    return { error };
  }

  async function verifyOtp(params: { email: string; token: string; type: "recovery" }): Promise<AuthAnswer> {
    return keeping.inTurn(async (turn) => {
      const { answer, error, receivedAt } = await transport.authRequest({
        method: "POST",
        path: "/verify",
        body: { email: params.email, token: params.token, type: params.type, gotrue_meta_security: {} },
      });
      if (error) return { data: { user: null, session: null }, error };
      if (!isSessionAnswer(answer)) {
        return { data: { user: null, session: null }, error: new BackendError({ message: SESSION_OR_USER_MISSING, status: 200 }) };
      }
      return signedIn(turn, sessionFromAnswer(answer, receivedAt));
    });
  }

  return {
    getSession,
    onAuthStateChange,
    storedSession: stored.read,
    signUp,
    signInWithPassword,
    signOut,
    updateUser,
    resetPasswordForEmail,
    verifyOtp,
  };
}
