/*
 * Answers the account endpoints: sign-up, sign-in, token refresh, logout, reading and changing the
 * user, and password recovery by mailed code. handleAuth is the way in; dispatch picks a handler
 * by path and method, and a handler refuses by throwing AuthFailure, which becomes the JSON error
 * body. Handlers that read a body parse it before taking a connection from the auth pool, and
 * those that write several rows do so inside pg::transaction. Sign-up, password grant and verify
 * meet in startSession, while a refresh goes straight to sessionAnswer, which signs the access
 * token. The recovery limits live in process memory, in one RecoveryGuard that recover and verify
 * share and must address by the lowered e-mail.
 */
#include "auth/auth_api.hpp"

#include <chrono>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>

#include "auth/jwt.hpp"
#include "auth/mailbox.hpp"
#include "auth/password.hpp"
#include "common/digest.hpp"
#include "common/json_input.hpp"
#include "common/log.hpp"
#include "common/secrets.hpp"

namespace kg {
namespace {

// Counted in bytes, as std::string::size does. The refusal text in checkPassword spells the 8 out,
// so both change together.
constexpr size_t kMinPasswordLength = 8;
// Seconds after a rotation during which refreshGrant still answers the replaced token with the
// session's current one.
constexpr long long kRefreshReuseSeconds = 10;

// Thrown by value to refuse a request. It does not derive from std::exception, so the handlers for
// json, database and std exceptions further down let it pass and handleAuth alone turns it into an
// answer.
struct AuthFailure {
  int status;
  std::string code;
  std::string message;
  // Merged into the top level of the error body by authError; it must stay an object, since its
  // keys are iterated there.
  json extra = json::object();
};

// One answer for an unknown address, a wrong password and a deleted account, so that the three
// cannot be told apart.
AuthFailure invalidCredentials() { return {400, "invalid_credentials", "Invalid login credentials"}; }

// The user as the auth service shows it.
const char* kUserJsonSql = R"SQL(
select json_build_object(
  'id', u.id,
  'aud', coalesce(u.aud, 'authenticated'),
  'role', coalesce(u.role, 'authenticated'),
  'email', coalesce(u.email, ''),
  'email_confirmed_at', u.email_confirmed_at,
  'phone', coalesce(to_jsonb(u)->>'phone', ''),
  'confirmation_sent_at', to_jsonb(u)->'confirmation_sent_at',
  'confirmed_at', u.email_confirmed_at,
  'last_sign_in_at', u.last_sign_in_at,
  'app_metadata', coalesce(u.raw_app_meta_data, '{}'::jsonb),
  'user_metadata', coalesce(u.raw_user_meta_data, '{}'::jsonb),
  'identities', (select coalesce(json_agg(to_jsonb(i) order by i.created_at), '[]'::json)
                 from auth.identities i where i.user_id = u.id),
  'created_at', u.created_at,
  'updated_at', u.updated_at,
  'is_anonymous', coalesce(u.is_anonymous, false))::text
from auth.users u where u.id = $1::uuid
)SQL";

// Returns the user object as the database built it. The phone is read by key through to_jsonb(u),
// so a users table without that column gives an empty string instead of an SQL error. No row means
// that the account behind a token is gone, which is refused with 403.
json userJson(pg::Connection& c, const std::string& id) {
  auto r = c.exec(kUserJsonSql, {id});
  if (r.rows() == 0) throw AuthFailure{403, "user_not_found", "User from sub claim in JWT does not exist"};
  return json::parse(r.text(0, 0));
}

HttpResponse jsonResponse(int status, const json& body) {
  HttpResponse r;
  r.status = status;
  r.body = answerText(body);
  r.headers.emplace_back("X-Supabase-Api-Version", "2024-01-01");
  return r;
}

// An absent body counts as {}, so the handler then reports the field it misses instead of a syntax
// error. The refusal for a non-object is thrown inside the try, yet neither handler catches it,
// because AuthFailure is no json exception.
json parseJsonBody(const HttpRequest& req) {
  if (req.body.empty()) return json::object();
  try {
    json j = parseInput(req.body);
    if (!j.is_object()) throw AuthFailure{400, "bad_json", "Could not parse request body as JSON: expected an object"};
    return j;
  } catch (const InputTooDeep&) {
    throw AuthFailure{400, "bad_json", "Could not parse request body as JSON: nested too deeply"};
  } catch (const json::exception&) {
    throw AuthFailure{400, "bad_json", "Could not parse request body as JSON"};
  }
}

// A missing key, null, a number and an empty string all come back as "". Callers that must tell a
// wrong type from an absent field look at the body themselves, as updateUser does for the
// password.
std::string stringField(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The address form the auth service accepts: a local part of letters,
// digits and !#$%&'*+/=?^_`{|}~.- and a host of dot-separated labels of
// letters, digits and inner hyphens, each at most 63 long.
bool validEmail(const std::string& e) {
  if (e.size() > 255) return false;
  // The first @ splits the address. A second one lands in the host, where it is neither
  // alphanumeric nor a hyphen, so "a@b@c" is refused.
  auto at = e.find('@');
  if (at == std::string::npos || at == 0) return false;
  auto isAlnum = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  const std::string_view localSymbols = ".!#$%&'*+/=?^_`{|}~-";
  for (size_t i = 0; i < at; ++i)
    if (!isAlnum(e[i]) && localSymbols.find(e[i]) == std::string_view::npos) return false;
  size_t start = at + 1;
  while (true) {
    size_t end = e.find('.', start);
    if (end == std::string::npos) end = e.size();
    size_t n = end - start;
    // The test for an empty label comes first because e[start] and e[end - 1] are only meaningful
    // when n is at least 1. It refuses "a@", "a@b..de" and the trailing dot of "a@b.", where start
    // equals the size of the string.
    if (n == 0 || n > 63 || !isAlnum(e[start]) || !isAlnum(e[end - 1])) return false;
    for (size_t i = start; i < end; ++i)
      if (!isAlnum(e[i]) && e[i] != '-') return false;
    if (end == e.size()) return true;
    start = end + 1;
  }
}

// Addresses are stored and compared lower-cased by the database's lower(),
// the one rule for every lookup of auth.users by address (Unicode, so
// "ÄRGER@" and "ärger@" are one address).
std::string lowerEmail(pg::Connection& c, const std::string& email) {
  return c.exec("select lower($1)", {email}).text(0, 0);
}

// Used for new passwords alone, at sign-up and in updateUser. Sign-in does not call it, so a
// change of these bounds does not lock out members whose stored password was set under others.
void checkPassword(const std::string& pw) {
  // bcrypt reads up to the first NUL: "Passwort\0anything" would be stored
  // as "Passwort", so such passwords are refused rather than shortened.
  if (pw.find('\0') != std::string::npos)
    throw AuthFailure{400, "validation_failed", "Password must not contain NUL characters"};
  if (pw.size() < kMinPasswordLength)
    throw AuthFailure{422, "weak_password", "Password should be at least 8 characters",
                      {{"weak_password", {{"reasons", json::array({"length"})}}}}};
  // bcrypt uses at most 72 bytes of its input, so a longer password is refused here instead of
  // being cut. The size is in bytes: a letter such as "ä" takes two in UTF-8.
  if (pw.size() > 72) throw AuthFailure{422, "weak_password", "Password cannot be longer than 72 characters"};
}

// Whole seconds since the epoch by this process's clock, as the token claims need them. The now()
// inside the SQL strings is the database's own, fixed at the start of the transaction.
long long now() { return static_cast<long long>(std::time(nullptr)); }

// A hash of the cost sign-ups use, checked against when there is no account
// (or no usable hash), so unknown e-mail addresses take as long to refuse
// as wrong passwords.
const std::string& stubHash() {
  // Made on the first call and kept for the life of the process. The random password behind it is
  // not kept.
  static const std::string hash = password::hash(secrets::randomToken(24));
  return hash;
}

// Access token plus the session answer of the token endpoint.
json sessionAnswer(Backend& backend, pg::Connection& c, const std::string& userId,
                   const std::string& sessionId, const std::string& refreshToken, long long authTime,
                   const char* method = "password") {
  // Read inside the caller's transaction, so the answer and the claims already show what that
  // transaction wrote, such as last_sign_in_at. The metadata claims are a snapshot and stay as
  // they are until the next token is signed.
  json user = userJson(c, userId);
  long long iat = now();
  // With a lifetime of 3600, a token issued at 1000 carries exp 4600. expires_in and expires_at in
  // the answer come from the same two values, so client and token agree on the end.
  long long exp = iat + backend.options.tokenLifetime;
  json claims = {
      {"iss", backend.issuer},
      {"sub", userId},
      {"aud", "authenticated"},
      {"exp", exp},
      {"iat", iat},
      {"email", user.value("email", "")},
      {"phone", user.value("phone", "")},
      {"app_metadata", user["app_metadata"]},
      {"user_metadata", user["user_metadata"]},
      {"role", "authenticated"},
      {"aal", "aal1"},
      {"amr", json::array({{{"method", method}, {"timestamp", authTime}}})},
      {"session_id", sessionId},
      {"is_anonymous", user.value("is_anonymous", false)},
  };
  return {{"access_token", jwt::sign(claims, backend.jwtSecret)},
          {"token_type", "bearer"},
          {"expires_in", backend.options.tokenLifetime},
          {"expires_at", exp},
          {"refresh_token", refreshToken},
          {"user", user}};
}

// Writes a token row for a session that must already exist, within the caller's transaction. The
// parent is the token it replaces, or SQL null for the first one of a session. refreshGrant
// revokes the old token before it calls this, which leaves one usable token per session.
std::string newRefreshToken(pg::Connection& c, const std::string& userId, const std::string& sessionId,
                            const std::optional<std::string>& parent) {
  std::string token = secrets::randomToken(40);
  c.exec(
      "insert into auth.refresh_tokens(token, user_id, revoked, parent, session_id, created_at, updated_at) "
      "values ($1, $2, false, $3, $4::uuid, now(), now())",
      {token, userId, parent ? pg::Param(*parent) : pg::Param(std::nullopt), sessionId});
  return token;
}

// Must run inside a transaction: the session, the sign-in time and the first refresh token belong
// together, and a failure halfway must leave none of them. The method ends up in the token's amr
// claim, where freshRecoverySession looks for "otp".
json startSession(Backend& backend, pg::Connection& c, const std::string& userId, const HttpRequest& req,
                  const char* method = "password") {
  std::string sessionId = secrets::uuid4();
  // The header is chosen by the client, so the stored text is bounded to 512 bytes; a shorter one
  // is kept whole.
  std::string agent = req.header("user-agent").substr(0, 512);
  c.exec(
      "insert into auth.sessions(id, user_id, created_at, updated_at, user_agent) "
      "values ($1::uuid, $2::uuid, now(), now(), $3)",
      {sessionId, userId, agent});
  c.exec("update auth.users set last_sign_in_at = now(), updated_at = now() where id = $1::uuid", {userId});
  std::string refresh = newRefreshToken(c, userId, sessionId, std::nullopt);
  return sessionAnswer(backend, c, userId, sessionId, refresh, now(), method);
}

// The signed-in caller of logout and user: a valid access token. The
// apikey was checked by dispatch already.
Caller requireUser(const Identification& id) {
  using F = Identification::Failure;
  // Expiry is reported with its own message, apart from a token that cannot be verified, because a
  // refresh helps only in the first case.
  if (id.failure == F::ExpiredToken)
    throw AuthFailure{401, "bad_jwt", "JWT expired"};
  if (id.failure == F::BadToken)
    throw AuthFailure{401, "bad_jwt", "invalid JWT: unable to parse or verify signature"};
  // A request that passed with its apikey alone has no user. A token without sub is refused in the
  // same way, as the handlers use sub as the user id in their statements.
  if (id.caller.token.empty() || id.caller.sub().empty())
    throw AuthFailure{401, "no_authorization", "This endpoint requires a valid Bearer token"};
  return id.caller;
}

// An access token stays valid by signature until it expires, even after a logout. This lookup
// makes the end of a session take effect at once for reading and changing the user. Tokens without
// a session_id claim have nothing to look up and pass.
void requireSession(pg::Connection& c, const Caller& caller) {
  std::string sid = caller.claims.value("session_id", "");
  if (sid.empty()) return;
  if (c.exec("select 1 from auth.sessions where id = $1::uuid", {sid}).rows() == 0)
    throw AuthFailure{403, "session_not_found", "Session from session_id claim in JWT does not exist"};
}

// The before-user-created hook of supabase/config.toml
// ([auth.hook.before_user_created]): a database function that sees the user
// about to be created and answers {} to allow it or
// {"error": {"http_code", "message"}} to refuse it.
constexpr const char* kBeforeUserCreatedHookUri = "pg-functions://postgres/public/before_user_created_hook";
constexpr const char* kBeforeUserCreatedHookSql = "select public.before_user_created_hook($1::jsonb)::text";

std::string utcTimestamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  // Gives the ISO form with a literal Z, 20 characters and the NUL, which fits the 32 bytes.
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Calls the hook inside the sign-up's transaction, before the user row is
// written; throws the refusal it answers with. A hook that fails or answers
// something else than an object refuses the sign-up as well.
void runBeforeUserCreatedHook(pg::Connection& c, const std::string& id, const std::string& email,
                              const json& app, const json& data) {
  // The id is the one the row will get if the hook agrees, so the hook can refer to it. The role
  // is empty and both timestamps are the year 1 because the user does not exist yet.
  json event = {
      {"metadata", {{"uuid", secrets::uuid4()}, {"time", utcTimestamp()}, {"name", "before-user-created"}}},
      {"user",
       {{"id", id},
        {"aud", "authenticated"},
        {"role", ""},
        {"email", email},
        {"phone", ""},
        {"app_metadata", app},
        {"user_metadata", data},
        {"identities", json::array()},
        {"created_at", "0001-01-01T00:00:00Z"},
        {"updated_at", "0001-01-01T00:00:00Z"},
        {"is_anonymous", false}}}};
  // Built ahead because two paths throw it: an SQL error and an answer that is no object. The
  // client sees only the hook's URI, while the cause goes to the log.
  const AuthFailure hookFailed{500, "unexpected_failure",
                               std::string("Error running hook URI: ") + kBeforeUserCreatedHookUri};
  json answer;
  try {
    auto r = c.exec(kBeforeUserCreatedHookSql, {event.dump()});
    // No row or an SQL null counts as {}, which allows the sign-up. A JSON null that the hook
    // returns as a value is different: it parses to null and is refused below as a non-object.
    answer = r.rows() == 1 && !r.isNull(0, 0) ? json::parse(r.text(0, 0)) : json::object();
  } catch (const pg::Unavailable&) {
    // Passed on unchanged, so that handleAuth answers a lost database with 503 and not with the
    // 500 of a failing hook.
    throw;
  } catch (const pg::Error& e) {
    logLine("auth: before-user-created hook failed " + e.sqlstate + ": " + e.what());
    throw hookFailed;
  } catch (const json::exception&) {
    // Text that does not parse becomes a JSON null, which the object check below treats like any
    // other wrong answer.
    answer = json();
  }
  if (!answer.is_object()) {
    logLine("auth: before-user-created hook answered something else than a JSON object");
    throw hookFailed;
  }
  auto error = answer.find("error");
  if (error == answer.end() || !error->is_object()) return;
  std::string message = stringField(*error, "message");
  // The refusal needs a message: an error object without a non-empty string there lets the sign-up
  // go on.
  if (message.empty()) return;
  int status = 400;
  auto code = error->find("http_code");
  if (code != error->end() && code->is_number_integer()) {
    long long given = code->get<long long>();
    // Only an integer from 400 to 599 is taken over, so a refusal cannot be answered with a
    // success status. A given 403 stays 403, while 200 or "403" as a string becomes 400.
    if (given >= 400 && given <= 599) status = static_cast<int>(given);
  }
  throw AuthFailure{status, "hook_rejected", message};
}

HttpResponse signup(Backend& backend, const HttpRequest& req) {
  json body = parseJsonBody(req);
  std::string email = stringField(body, "email");
  std::string pw = stringField(body, "password");
  if (email.empty()) throw AuthFailure{400, "validation_failed", "To signup, please provide your email"};
  if (!validEmail(email)) throw AuthFailure{400, "validation_failed", "Unable to validate email address: invalid format"};
  if (pw.empty()) throw AuthFailure{422, "weak_password", "Signup requires a valid password"};
  checkPassword(pw);
  json data = body.contains("data") && body["data"].is_object() ? body["data"] : json::object();
  // The costly hash is made before a connection is taken, so that sign-ups do not hold one of the
  // pool's connections while hashing.
  std::string hashed = password::hash(pw);
  bool confirmNow = !backend.options.confirmSignups;
  auto lease = backend.authPool->acquire();
  json answer = pg::transaction(*lease, [&]() -> json {
    auto& c = *lease;
    email = lowerEmail(c, email);
    // The lock covers a row that exists; for a free address there is nothing to lock, and two
    // sign-ups can both get past this point. The second then fails on insert with a unique
    // violation, which handleAuth maps to the same answer. Deleted accounts are not filtered out,
    // so their address stays taken while the row exists.
    if (c.exec("select 1 from auth.users where lower(email) = $1 for update", {email}).rows() > 0)
      throw AuthFailure{422, "user_already_exists", "User already registered"};
    std::string id = secrets::uuid4();
    json app = {{"provider", "email"}, {"providers", json::array({"email"})}};
    // Runs after the duplicate check and before the first insert; a refusal is thrown through the
    // transaction with nothing written.
    runBeforeUserCreatedHook(c, id, email, app, data);
    c.exec(
        "insert into auth.users(id, aud, role, email, encrypted_password, email_confirmed_at, "
        "confirmation_sent_at, raw_app_meta_data, raw_user_meta_data, created_at, updated_at, is_anonymous) "
        "values ($1::uuid, 'authenticated', 'authenticated', $2, $3, case when $4::boolean then now() end, "
        "case when not $4::boolean then now() end, $5::jsonb, $6::jsonb, now(), now(), false)",
        {id, email, hashed, confirmNow ? "true" : "false", app.dump(), data.dump()});
    json identity = {{"sub", id}, {"email", email}, {"email_verified", confirmNow}, {"phone_verified", false}};
    c.exec(
        "insert into auth.identities(provider_id, user_id, identity_data, provider, created_at, updated_at) "
        "values ($1::text, $2::uuid, $3::jsonb, 'email', now(), now())",
        {id, id, identity.dump()});
    // With confirmation required there is no session, only the user object, and passwordGrant
    // refuses the account until email_confirmed_at is set.
    if (confirmNow) return startSession(backend, c, id, req);
    return userJson(c, id);
  });
  return jsonResponse(200, answer);
}

HttpResponse passwordGrant(Backend& backend, const HttpRequest& req) {
  json body = parseJsonBody(req);
  std::string email = stringField(body, "email");
  std::string pw = stringField(body, "password");
  // PostgreSQL text cannot hold a NUL, so such an address cannot belong to an account and gets the
  // ordinary refusal instead of a database error.
  if (email.empty() || pw.empty() || email.find('\0') != std::string::npos) throw invalidCredentials();
  auto lease = backend.authPool->acquire();
  auto& c = *lease;
  // The address is lowered in the same statement, by the rule lowerEmail names.
  auto r = c.exec(
      "select id::text, coalesce(encrypted_password, ''), email_confirmed_at is not null, "
      "coalesce(banned_until > now(), false), deleted_at is not null "
      "from auth.users where lower(email) = lower($1)",
      {email});
  // False for an unknown address and for an account without a usable password hash. The columns
  // used below are 0 id, 1 hash, 2 confirmed, 3 banned and 4 deleted; booleans arrive as "t" or
  // "f".
  bool known = r.rows() == 1 && password::looksLikeHash(r.text(0, 1));
  // The hash is checked in every case, so the answer's timing does not tell
  // whether the address has an account.
  bool matches = password::verify(pw, known ? r.text(0, 1) : stubHash());
  if (!known || !matches || r.text(0, 4) == "t") throw invalidCredentials();
  std::string id = r.text(0, 0);
  // Unconfirmed and banned accounts are named only after the password matched, so these states are
  // not shown to someone who merely knows the address.
  if (r.text(0, 2) != "t") throw AuthFailure{400, "email_not_confirmed", "Email not confirmed"};
  if (r.text(0, 3) == "t") throw AuthFailure{400, "user_banned", "User is banned"};
  json answer = pg::transaction(c, [&] { return startSession(backend, c, id, req); });
  return jsonResponse(200, answer);
}

// Rotates a refresh token: the given one is revoked, a successor is stored and a new access token
// is signed, all in one transaction.
HttpResponse refreshGrant(Backend& backend, const HttpRequest& req) {
  json body = parseJsonBody(req);
  std::string token = stringField(body, "refresh_token");
  if (token.empty()) throw AuthFailure{400, "validation_failed", "refresh_token required"};
  auto lease = backend.authPool->acquire();
  auto& c = *lease;
  // Carries a refusal out of the transaction. Where the session is ended, the deletes must be
  // committed; an exception thrown inside would roll them back and leave the session alive.
  // Refusals that write nothing are thrown directly.
  std::optional<AuthFailure> failure;
  json answer = pg::transaction(c, [&]() -> json {
    // Both rows are locked, so two requests with the same token run one after the other and the
    // second finds it revoked. The join drops tokens whose session is gone. A session without
    // not_after does not expire.
    auto r = c.exec(
        "select rt.id, rt.user_id, rt.revoked, rt.session_id::text, "
        "extract(epoch from now() - rt.updated_at)::float8, "
        "extract(epoch from s.created_at)::bigint, coalesce(s.not_after < now(), false) "
        "from auth.refresh_tokens rt join auth.sessions s on s.id = rt.session_id "
        "where rt.token = $1 for update of rt, s",
        {token});
    if (r.rows() == 0)
      throw AuthFailure{400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found"};
    std::string rowId = r.text(0, 0), userId = r.text(0, 1), sessionId = r.text(0, 3);
    bool revoked = r.text(0, 2) == "t";
    // Age of the row's last change, which for a revoked token is the time since its rotation. It
    // may be slightly negative when this transaction began before the one that rotated the token;
    // that still counts as recent.
    double sinceChange = std::stod(r.text(0, 4));
    long long authTime = std::stoll(r.text(0, 5));
    if (r.text(0, 6) == "t") {
      c.exec("delete from auth.refresh_tokens where session_id = $1::uuid", {sessionId});
      c.exec("delete from auth.sessions where id = $1::uuid", {sessionId});
      failure = AuthFailure{400, "session_expired", "Invalid Refresh Token: Session Expired"};
      return json();
    }
    // Checked on each refresh, so that a ban or deletion stops a running session at its next
    // refresh. The answer is the one for an unknown token and does not give the reason. A ban that
    // has passed, or none, lets the user through.
    auto user = c.exec(
        "select 1 from auth.users where id = $1::uuid and deleted_at is null "
        "and coalesce(banned_until <= now(), true)",
        {userId});
    if (user.rows() == 0)
      throw AuthFailure{400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found"};
    if (revoked) {
      // A token used again shortly after its rotation (two tabs, a lost
      // answer) gets the session's current token; later reuse means the
      // token leaked, and the whole session is ended.
      auto active = c.exec(
          "select token from auth.refresh_tokens where session_id = $1::uuid and not revoked "
          "order by id desc limit 1",
          {sessionId});
      // The current token is returned as it is, without another rotation, so both requesters
      // continue with the same one. Reuse after 4 seconds gets it; after 11 seconds, or when the
      // session has no unrevoked token, the session ends.
      if (sinceChange <= kRefreshReuseSeconds && active.rows() == 1) {
        return sessionAnswer(backend, c, userId, sessionId, active.text(0, 0), authTime);
      }
      c.exec("update auth.refresh_tokens set revoked = true, updated_at = now() where session_id = $1::uuid",
             {sessionId});
      // With the session row gone, later tries with any of its tokens find nothing in the join
      // above and get refresh_token_not_found.
      c.exec("delete from auth.sessions where id = $1::uuid", {sessionId});
      failure = AuthFailure{400, "refresh_token_already_used", "Invalid Refresh Token: Already Used"};
      return json();
    }
    // Setting updated_at here starts the reuse window that sinceChange measures.
    c.exec("update auth.refresh_tokens set revoked = true, updated_at = now() where id = $1", {rowId});
    std::string next = newRefreshToken(c, userId, sessionId, token);
    c.exec("update auth.sessions set refreshed_at = now(), updated_at = now() where id = $1::uuid", {sessionId});
    // The time passed on is the start of the session, not of this refresh, so the amr timestamp
    // does not move. The method falls back to "password", so a refreshed token no longer counts as
    // a fresh recovery session.
    return sessionAnswer(backend, c, userId, sessionId, next, authTime);
  });
  // Thrown only now, with the transaction finished and the ended session stored.
  if (failure) throw *failure;
  return jsonResponse(200, answer);
}

// Ends sessions by scope: all of the user's, the current one, or all but the current one. It does
// not call requireSession, so a logout from a session that is already gone finds nothing to delete
// and still answers 204.
HttpResponse logout(Backend& backend, const HttpRequest& req, const Identification& id) {
  Caller caller = requireUser(id);
  std::string scope = req.param("scope");
  if (scope.empty()) scope = "global";
  if (scope != "global" && scope != "local" && scope != "others")
    throw AuthFailure{400, "validation_failed", "Unsupported logout scope \"" + scope + "\""};
  std::string sid = caller.claims.value("session_id", "");
  auto lease = backend.authPool->acquire();
  auto& c = *lease;
  pg::transaction(c, [&] {
    // user_id is compared as text in refresh_tokens but as uuid in sessions, hence the cast in
    // only one of the two statements.
    if (scope == "global") {
      c.exec("delete from auth.refresh_tokens where user_id = $1", {caller.sub()});
      c.exec("delete from auth.sessions where user_id = $1::uuid", {caller.sub()});
    } else if (!sid.empty()) {
      // One of two fixed operators, chosen after the scope was checked; the request's values stay
      // bound parameters. Without a session_id claim there is nothing to compare with, and neither
      // "local" nor "others" deletes anything.
      std::string cmp = scope == "local" ? "=" : "<>";
      c.exec("delete from auth.refresh_tokens where user_id = $1 and session_id " + cmp + " $2::uuid",
             {caller.sub(), sid});
      c.exec("delete from auth.sessions where user_id = $1::uuid and id " + cmp + " $2::uuid", {caller.sub(), sid});
    }
  });
  HttpResponse r;
  r.status = 204;
  // A 204 has no body, so it announces no content type either. For the same reason jsonResponse is
  // not used and the version header is set by hand.
  r.contentType.clear();
  r.headers.emplace_back("X-Supabase-Api-Version", "2024-01-01");
  return r;
}

HttpResponse getUser(Backend& backend, const Identification& id) {
  Caller caller = requireUser(id);
  auto lease = backend.authPool->acquire();
  requireSession(*lease, caller);
  return jsonResponse(200, userJson(*lease, caller.sub()));
}

// Password recovery by e-mailed one-time code -------------------------------

constexpr long long kRecoveryResendSeconds = 60;    // one code per address and minute
// Four wrong codes are answered as wrong. The fifth already gets 429 and voids the pending code,
// and further tries are refused before the database looks at them.
constexpr int kMaxWrongCodes = 5;                   // wrong codes per address ...
constexpr long long kWrongCodeWindowSeconds = 3600;  // ... within this window
// Counted from the amr timestamp in the token, in the seconds of now().
constexpr long long kRecoverySessionSeconds = 600;  // a fresh recovery session changes the password alone

// What the service remembers per address, known or not, so that unknown
// addresses get the same answers: when a code was last asked for and when
// wrong codes were given. Kept in memory; old entries are dropped.
class RecoveryGuard {
 public:
  using Clock = std::chrono::steady_clock;

  // Seconds to wait before another code may be sent to the address; 0 when
  // it may be sent now (and the time is taken).
  long long takeSend(const std::string& email) {
    std::lock_guard lock(m_);
    // Comes before the entry is looked up: a new entry is empty and would be swept away at once,
    // leaving the reference below dangling.
    prune();
    auto& e = entries_[email];
    auto t = Clock::now();
    if (e.sent) {
      long long since = std::chrono::duration_cast<std::chrono::seconds>(t - *e.sent).count();
      // Asked again after 20 seconds, this returns 40. Whole seconds are cut off, so the result is
      // between 1 and 60. A refused request does not move e.sent, so asking repeatedly does not
      // prolong the wait.
      if (since < kRecoveryResendSeconds) return kRecoveryResendSeconds - since;
    }
    e.sent = t;
    return 0;
  }

  // Takes one try for the address: false when its wrong tries have reached
  // the bound. Taken before the code is looked at, so that tries sent at the
  // same moment cannot pass the bound together.
  bool takeTry(const std::string& email) {
    std::lock_guard lock(m_);
    prune();
    auto& w = entries_[email].wrong;
    drop(w);
    // A refused try is not recorded. The list thus holds at most five times, and the address is
    // free for another try an hour after the oldest of them.
    if (static_cast<int>(w.size()) >= kMaxWrongCodes) return false;
    w.push_back(Clock::now());
    return true;
  }

  // Whether the tries taken have now reached the bound.
  bool exhausted(const std::string& email) {
    std::lock_guard lock(m_);
    auto it = entries_.find(email);
    // Counts what takeTry recorded, including the try of the calling request, and creates no entry
    // for an unknown address.
    return it != entries_.end() && static_cast<int>(it->second.wrong.size()) >= kMaxWrongCodes;
  }

  // A right code: the tries taken for the address were not wrong ones.
  void succeeded(const std::string& email) {
    std::lock_guard lock(m_);
    // Only the tries are forgotten. The time of the last mail stays, so a used code does not allow
    // the next one sooner.
    if (auto it = entries_.find(email); it != entries_.end()) it->second.wrong.clear();
  }

 private:
  struct Entry {
    // Empty until a code was first asked for; an entry can also come from takeTry alone.
    std::optional<Clock::time_point> sent;
    // Oldest first, as tries are appended at the back. drop relies on this order and stops at the
    // first one still inside the window.
    std::deque<Clock::time_point> wrong;
  };
  static void drop(std::deque<Clock::time_point>& w) {
    auto limit = Clock::now() - std::chrono::seconds(kWrongCodeWindowSeconds);
    while (!w.empty() && w.front() < limit) w.pop_front();
  }
  // Expects the mutex to be held. Below 10000 addresses it does nothing; from there on each call
  // walks the whole map. Entries still inside a window are kept, so the map can grow past that
  // number.
  void prune() {
    if (entries_.size() < 10000) return;
    // The longer of the two windows, so that no entry is dropped while its resend wait still runs.
    auto limit = Clock::now() - std::chrono::seconds(std::max(kWrongCodeWindowSeconds, kRecoveryResendSeconds));
    for (auto it = entries_.begin(); it != entries_.end();) {
      drop(it->second.wrong);
      if (it->second.wrong.empty() && (!it->second.sent || *it->second.sent < limit)) it = entries_.erase(it);
      else ++it;
    }
  }
  std::mutex m_;
  std::map<std::string, Entry> entries_;
};

// One guard for the whole process, since limits kept per request would bound nothing. A restart
// empties it.
RecoveryGuard& recoveryGuard() {
  static RecoveryGuard guard;
  return guard;
}

// Codes are stored only as a digest keyed by the token-signing secret.
std::string recoveryDigest(const Backend& backend, const std::string& email, const std::string& code) {
  // The address is part of the digest, so a code fits only the account it was mailed for. recover
  // and verify must both pass the address as lowerEmail gives it, or a right code would not match.
  return hmacSha256Hex(backend.jwtSecret, "recovery:" + email + ":" + code);
}

std::string sixDigitCode() {
  std::string code;
  while (code.size() < 6) {
    for (unsigned char c : secrets::randomBytes(8)) {
      // 250 is the largest multiple of 10 a byte can reach. Bytes 250 to 255 would favour the
      // digits 0 to 5; 137, for example, is kept and gives 7. Skipped bytes are why the outer loop
      // may need more than one batch.
      if (c >= 250) continue;  // keep the digits evenly likely
      code += static_cast<char>('0' + c % 10);
      if (code.size() == 6) break;
    }
  }
  return code;
}

std::string recoveryMailText(const Backend& backend, const std::string& code) {
  // Rounded down to whole minutes but at least 1: a lifetime of 600 seconds reads as 10, 90 as 1
  // and 30 as 1.
  long long minutes = std::max(1LL, backend.options.recoveryCodeLifetime / 60);
  return "Hallo,\n\n"
         "für dein Konto bei Kellenglanz wurde ein neues Passwort angefordert. "
         "Gib diesen Code in der App ein, um ein neues Passwort festzulegen:\n\n"
         "    " + code + "\n\n"
         "Der Code gilt " + std::to_string(minutes) + (minutes == 1 ? " Minute" : " Minuten") +
         " und nur einmal.\n\n"
         "Wenn du kein neues Passwort angefordert hast, kannst du diese E-Mail ignorieren; "
         "dein Passwort bleibt unverändert.\n\n"
         "Dein Kellenglanz-Team\n";
}

// POST /recover {email}: mails a code to a known address. Every well-formed
// address gets the same answer, whether it has an account or not.
HttpResponse recover(Backend& backend, const HttpRequest& req) {
  json body = parseJsonBody(req);
  std::string email = stringField(body, "email");
  if (email.empty()) throw AuthFailure{422, "validation_failed", "Password recovery requires an email"};
  if (!validEmail(email)) throw AuthFailure{400, "validation_failed", "Unable to validate email address: invalid format"};
  auto lease = backend.authPool->acquire();
  auto& c = *lease;
  email = lowerEmail(c, email);
  // Asked before the accounts are looked at, so an unknown address runs into the same wait as a
  // known one.
  if (long long wait = recoveryGuard().takeSend(email); wait > 0)
    throw AuthFailure{429, "over_email_send_rate_limit",
                      "For security purposes, you can only request this after " + std::to_string(wait) + " seconds."};
  // Code and digest are made for unknown addresses too. The update below overwrites an earlier
  // digest, so only the latest code works.
  std::string code = sixDigitCode();
  std::string digest = recoveryDigest(backend, email, code);
  auto r = c.exec(
      "update auth.users set recovery_token = $2, recovery_sent_at = now(), updated_at = now() "
      "where lower(email) = $1 and deleted_at is null and coalesce(banned_until <= now(), true) "
      "returning email",
      {email, digest});
  // No row means an unknown, deleted or banned account, which falls through to the common empty
  // answer.
  if (r.rows() == 1) {
    try {
      mailbox::deliver(std::filesystem::path(backend.options.dataDir) / "mail",
                       {r.text(0, 0), "Dein Code für ein neues Passwort bei Kellenglanz", recoveryMailText(backend, code)});
    } catch (const std::exception& e) {
      // The message names the file, never the code.
      logLine(std::string("auth: recovery mail not written: ") + e.what());
      throw AuthFailure{500, "unexpected_failure", "Error sending recovery email"};
    }
  }
  return jsonResponse(200, json::object());
}

AuthFailure invalidCode() { return {403, "otp_expired", "Token has expired or is invalid"}; }

// POST /verify {type: "recovery", email, token}: a right, unexpired code is
// used up and answered with a session; wrong codes are bounded per address.
HttpResponse verify(Backend& backend, const HttpRequest& req) {
  json body = parseJsonBody(req);
  std::string type = stringField(body, "type");
  std::string email = stringField(body, "email");
  std::string token = stringField(body, "token");
  if (type.empty()) throw AuthFailure{400, "validation_failed", "Verify requires a verification type"};
  if (type != "recovery") throw AuthFailure{400, "validation_failed", "Unsupported verification type"};
  if (email.empty() || token.empty())
    throw AuthFailure{400, "validation_failed", "Verify requires an email and a token"};
  if (!validEmail(email)) throw AuthFailure{400, "validation_failed", "Unable to validate email address: invalid format"};
  auto lease = backend.authPool->acquire();
  auto& c = *lease;
  email = lowerEmail(c, email);
  auto& guard = recoveryGuard();
  auto tooMany = [] { return AuthFailure{429, "over_request_rate_limit", "Request rate limit reached"}; };
  // Counted before the code is compared; a right code gives the tries back through succeeded once
  // the transaction is done.
  if (!guard.takeTry(email)) throw tooMany();
  std::string digest = recoveryDigest(backend, email, token);
  json answer = pg::transaction(c, [&]() -> json {
    auto r = c.exec(
        "select id::text, coalesce(recovery_token, ''), "
        "coalesce(recovery_sent_at > now() - make_interval(secs => $2::bigint), false) "
        "from auth.users where lower(email) = $1 and deleted_at is null "
        "and coalesce(banned_until <= now(), true) for update",
        {email, std::to_string(backend.options.recoveryCodeLifetime)});
    // An empty recovery_token means that no code is pending, as after use or voiding. The
    // comparison takes constant time, so its duration does not tell how much of the digest was
    // right.
    bool matches = r.rows() == 1 && !r.text(0, 1).empty() && constantTimeEquals(r.text(0, 1), digest);
    // A JSON null reports a wrong or expired code to the code after the transaction, which decides
    // between 403 and 429 from the guard's count.
    if (!matches || r.text(0, 2) != "t") return json();
    std::string id = r.text(0, 0);
    // Emptying the token in the transaction that starts the session makes the code work once; the
    // row lock lets a second request see the emptied value. Receiving the code proves access to
    // the mailbox, so an unconfirmed address is confirmed as well.
    c.exec(
        "update auth.users set recovery_token = '', recovery_sent_at = null, "
        "email_confirmed_at = coalesce(email_confirmed_at, now()), updated_at = now() where id = $1::uuid",
        {id});
    return startSession(backend, c, id, req, "otp");
  });
  if (!answer.is_null()) {
    guard.succeeded(email);
    return jsonResponse(200, answer);
  }
  // Expired codes count as wrong ones: a guess at a stale code is a guess.
  if (guard.exhausted(email)) {
    // The bound is reached: the pending code is void as well.
    c.exec("update auth.users set recovery_token = '', recovery_sent_at = null where lower(email) = $1", {email});
    throw tooMany();
  }
  throw invalidCode();
}

// A password change needs the current password, except in a session that a
// recovery code started shortly before (the token's amr says so).
bool freshRecoverySession(const Caller& caller) {
  auto amr = caller.claims.find("amr");
  if (amr == caller.claims.end() || !amr->is_array()) return false;
  for (const auto& entry : *amr) {
    if (!entry.is_object() || entry.value("method", "") != "otp") continue;
    auto ts = entry.find("timestamp");
    if (ts != entry.end() && ts->is_number_integer() && ts->get<long long>() >= now() - kRecoverySessionSeconds)
      return true;
  }
  return false;
}

void checkCurrentPassword(const Caller& caller, const json& body, const std::string& storedHash) {
  if (freshRecoverySession(caller)) return;
  std::string current = stringField(body, "current_password");
  if (current.empty())
    throw AuthFailure{400, "current_password_required", "Current password required when setting new password."};
  bool usable = password::looksLikeHash(storedHash);
  // An account without a usable hash is checked against the stub, like an unknown address at
  // sign-in, and refused whatever the result.
  bool matches = password::verify(current, usable ? storedHash : stubHash());
  if (!usable || !matches)
    throw AuthFailure{400, "current_password_invalid", "Current password does not match"};
}

// After a password change only the session that made it stays: every other
// session of the member ends, with its refresh tokens.
void endOtherSessions(pg::Connection& c, const Caller& caller) {
  std::string sid = caller.claims.value("session_id", "");
  // nullif turns a missing session id into null, and every session id is distinct from null, so
  // all sessions of the user end then. A plain <> would compare to null and delete nothing. It
  // also catches token rows that have no session id.
  c.exec("delete from auth.refresh_tokens where user_id = $1 and session_id is distinct from nullif($2, '')::uuid",
         {caller.sub(), sid});
  c.exec("delete from auth.sessions where user_id = $1::uuid and id is distinct from nullif($2, '')::uuid",
         {caller.sub(), sid});
}

HttpResponse updateUser(Backend& backend, const HttpRequest& req, const Identification& id) {
  Caller caller = requireUser(id);
  json body = parseJsonBody(req);
  std::optional<std::string> newHash;
  std::string pw = stringField(body, "password");
  if (body.contains("password")) {
    // stringField makes "" of a number or null, which would be reported as too short; the type
    // gets its own message first.
    if (!body["password"].is_string()) throw AuthFailure{400, "validation_failed", "password must be a string"};
    checkPassword(pw);
  }
  auto lease = backend.authPool->acquire();
  auto& c = *lease;
  requireSession(c, caller);
  if (body.contains("password")) {
    auto r = c.exec("select coalesce(encrypted_password, '') from auth.users where id = $1::uuid", {caller.sub()});
    if (r.rows() == 0) throw AuthFailure{403, "user_not_found", "User from sub claim in JWT does not exist"};
    // Comes before the comparison with the new password, so the same_password answer is not given
    // to a caller who has not passed this check.
    checkCurrentPassword(caller, body, r.text(0, 0));
    if (password::verify(pw, r.text(0, 0)))
      throw AuthFailure{422, "same_password", "New password should be different from the old password."};
    // Hashed before the transaction starts, so the user's row is not locked during the slow part.
    newHash = password::hash(pw);
  }
  json answer = pg::transaction(c, [&] {
    // The earlier read was outside this transaction, so the row is checked once more and now
    // locked until the change is complete.
    if (c.exec("select 1 from auth.users where id = $1::uuid for update", {caller.sub()}).rows() == 0)
      throw AuthFailure{403, "user_not_found", "User from sub claim in JWT does not exist"};
    if (body.contains("data") && body["data"].is_object()) {
      // Keys given replace the stored ones; keys given as null are removed.
      json set = json::object(), removed = json::array();
      // {"a": 1, "b": null} becomes set {"a": 1} and removed ["b"]. The merge is shallow: an
      // object given for a key replaces the stored one whole.
      for (auto it = body["data"].begin(); it != body["data"].end(); ++it) {
        if (it->is_null()) removed.push_back(it.key());
        else set[it.key()] = *it;
      }
      c.exec(
          "update auth.users set raw_user_meta_data = (coalesce(raw_user_meta_data, '{}'::jsonb) || $2::jsonb) "
          "- array(select jsonb_array_elements_text($3::jsonb)), updated_at = now() where id = $1::uuid",
          {caller.sub(), set.dump(), removed.dump()});
    }
    if (newHash) {
      c.exec("update auth.users set encrypted_password = $2, updated_at = now() where id = $1::uuid",
             {caller.sub(), *newHash});
      // In the same transaction as the new hash, so the password does not change without the other
      // sessions ending.
      endOtherSessions(c, caller);
    }
    return userJson(c, caller.sub());
  });
  return jsonResponse(200, answer);
}

// Paths are compared exactly and without a leading slash. A known path with another method ends in
// the same 404 as an unknown one.
HttpResponse dispatch(Backend& backend, const HttpRequest& req) {
  const std::string& p = req.path;
  const std::string& m = req.method;
  if (p == "health" && (m == "GET" || m == "HEAD"))
    return jsonResponse(200, {{"name", "auth"}, {"version", "kellenglanz-emulator"},
                              {"description", "local authentication service"}});
  // Everything else needs a valid apikey.
  auto id = backend.identify(req);
  // Only apikey failures stop the request here. A bad or expired bearer token is left to
  // requireUser in the handlers that need a user, so a client with an expired access token can
  // still refresh.
  if (id.failure == Identification::Failure::NoApiKey || id.failure == Identification::Failure::BadApiKey)
    throw AuthFailure{401, "no_api_key", id.failure == Identification::Failure::NoApiKey
                                             ? "No API key found in request"
                                             : "Invalid API key"};
  if (p == "settings" && m == "GET")
    return jsonResponse(200, {{"external", {{"email", true}, {"phone", false}}},
                              {"disable_signup", false},
                              {"mailer_autoconfirm", !backend.options.confirmSignups},
                              {"phone_autoconfirm", false},
                              {"sms_provider", ""},
                              {"saml_enabled", false}});
  if (p == "signup" && m == "POST") return signup(backend, req);
  if (p == "token" && m == "POST") {
    std::string grant = req.param("grant_type");
    if (grant == "password") return passwordGrant(backend, req);
    if (grant == "refresh_token") return refreshGrant(backend, req);
    throw AuthFailure{400, "validation_failed", "unsupported_grant_type"};
  }
  if (p == "logout" && m == "POST") return logout(backend, req, id);
  if (p == "user" && m == "GET") return getUser(backend, id);
  if (p == "user" && m == "PUT") return updateUser(backend, req, id);
  if (p == "recover" && m == "POST") return recover(backend, req);
  if (p == "verify" && m == "POST") return verify(backend, req);
  throw AuthFailure{404, "not_found", "Not Found"};
}

// The auth error body: {code, error_code, msg} and any extra fields.
HttpResponse authError(int status, const std::string& code, const std::string& message,
                       const json& extra = json::object()) {
  json body = {{"code", code}, {"error_code", code}, {"msg", message}};
  // Added last, so an extra field with the name of a standard one would replace it.
  for (auto it = extra.begin(); it != extra.end(); ++it) body[it.key()] = *it;
  return jsonResponse(status, body);
}

}  // namespace

// Turns refusals and database errors into answers; other exceptions go on to the caller. Raw
// database messages are logged and not sent to the client.
HttpResponse handleAuth(Backend& backend, const HttpRequest& req) {
  try {
    return dispatch(backend, req);
  } catch (const AuthFailure& f) {
    return authError(f.status, f.code, f.message, f.extra);
  } catch (const pg::Unavailable& e) {
    // 503: clients keep their session and try again later.
    logLine("auth: database unavailable: " + e.internal);
    return authError(503, "service_unavailable", "Service temporarily unavailable");
  } catch (const pg::Error& e) {
    // Two sign-ups with one address at the same moment: the second loses.
    if (e.sqlstate == "23505" && req.path == "signup")
      return authError(422, "user_already_exists", "User already registered");
    // PostgreSQL's code for text that is not valid in its encoding: the request is at fault, so it
    // is a 400 and not a 500.
    if (e.sqlstate == "22021") return authError(400, "validation_failed", "Request holds a NUL character");
    logLine("auth: database error " + e.sqlstate + ": " + e.what());
    return authError(500, "unexpected_failure", "Database error");
  }
}

}  // namespace kg
