/*
 * Turns the command line into an Options value and holds the help text. parseOptions walks the
 * arguments once, splits "--name=value" where present and lets small local helpers fetch and check
 * values. The first mistake puts a message in `error` and ends the parsing, leaving the options
 * half filled, so callers must look at `error` before using them. Nothing is printed here and no
 * file is touched.
 */
#include "common/options.hpp"

#include <cctype>
#include <charconv>

namespace kg {
namespace {

// Accepts only a complete decimal number: "80x" stops before its end, "" and "+80" do not parse,
// and a value too large for long long is reported as out of range; each gives nullopt. A minus
// sign is accepted, so callers check the range.
std::optional<long long> toNumber(const std::string& s) {
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// scheme://host[:port] without path, query or user part.
bool validOrigin(const std::string& o) {
  auto sep = o.find("://");
  if (sep == std::string::npos || sep == 0 || sep + 3 >= o.size()) return false;
  for (size_t i = 0; i < sep; ++i)
    if (!std::isalnum(static_cast<unsigned char>(o[i])) && o[i] != '+' && o[i] != '-' && o[i] != '.') return false;
  for (size_t i = sep + 3; i < o.size(); ++i) {
    // The cast matters: a plain char may be negative, and bytes from 0x80 up would then slip under
    // the comparison with 0x7f. A trailing slash is refused as well, since the Origin header of a
    // browser has none.
    unsigned char c = static_cast<unsigned char>(o[i]);
    if (c <= 0x20 || c >= 0x7f || c == '/' || c == '?' || c == '#' || c == '@' || c == '\\') return false;
  }
  return true;
}

}  // namespace

// Options may come in any order. A repeated option overwrites the earlier value, except
// --allow-origin, which adds to a list.
ParsedOptions parseOptions(const std::vector<std::string>& args) {
  ParsedOptions out;
  Options& o = out.options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasInline = false;
    if (arg.rfind("--", 0) == 0) {
      auto eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasInline = true;
      }
    }
    // Takes the inline value if there was one, otherwise the following argument, moving i on so
    // that the loop does not read it as an option. On false the error is already set and the
    // caller just returns. An inline value may be empty, as in "--host=".
    auto next = [&](std::string& target) -> bool {
      if (hasInline) { target = value; return true; }
      if (i + 1 >= args.size()) {
        out.error = arg + " needs a value";
        return false;
      }
      target = args[++i];
      return true;
    };
    std::string v;
    // Parsing goes on after --help, so a later mistake is still reported; only the demand for
    // --data at the end is dropped.
    if (arg == "--help" || arg == "-h") { o.help = true; continue; }
    if (arg == "--reset") { o.reset = true; continue; }
    if (arg == "--confirm-signups") { o.confirmSignups = true; continue; }
    if (arg == "--data") { if (!next(o.dataDir)) return out; continue; }
    if (arg == "--host") { if (!next(o.host)) return out; continue; }
    if (arg == "--database") { if (!next(o.databaseUrl)) return out; continue; }
    if (arg == "--postgres-bin") {
      if (!next(o.postgresBin)) return out;
      // An empty folder stands for the default choice in Options, so an explicit empty value is
      // refused rather than taken as that default.
      if (o.postgresBin.empty()) { out.error = "--postgres-bin must not be empty"; return out; }
      continue;
    }
    if (arg == "--publishable-key") {
      if (!next(o.publishableKey)) return out;
      if (o.publishableKey.empty()) { out.error = "--publishable-key must not be empty"; return out; }
      continue;
    }
    if (arg == "--project-dir") { if (!next(o.projectDir)) return out; continue; }
    if (arg == "--allow-origin") {
      if (!next(v)) return out;
      if (!validOrigin(v)) {
        out.error = "--allow-origin takes an origin such as https://example.org (scheme, host, optional port)";
        return out;
      }
      o.allowedOrigins.push_back(v);
      continue;
    }
    if (arg == "--port") {
      if (!next(v)) return out;
      auto n = toNumber(v);
      // The range is checked while the number is still a long long, before the cast to int: 70000
      // is refused here, and so is 0.
      if (!n || *n < 1 || *n > 65535) { out.error = "--port takes a number from 1 to 65535"; return out; }
      o.port = static_cast<int>(*n);
      continue;
    }
    // A positive whole number; `unit` completes the refusal ("... of seconds").
    auto positive = [&](long long& target, const char* unit) {
      if (!next(v)) return false;
      auto n = toNumber(v);
      if (!n || *n < 1) {
        out.error = arg + " takes a positive number" + unit;
        return false;
      }
      target = *n;
      return true;
    };
    // The helper returns false with `error` set, either for a missing value or for one that is not
    // a whole number of at least 1.
    if (arg == "--token-lifetime") { if (!positive(o.tokenLifetime, " of seconds")) return out; continue; }
    if (arg == "--recovery-code-lifetime") { if (!positive(o.recoveryCodeLifetime, " of seconds")) return out; continue; }
    if (arg == "--max-rows") { if (!positive(o.maxRows, "")) return out; continue; }
    if (arg == "--delay-ms") {
      if (!next(v)) return out;
      auto n = toNumber(v);
      // Zero is allowed here, unlike in the options above, because it means no delay.
      if (!n || *n < 0 || *n > 60000) { out.error = "--delay-ms takes a number of milliseconds from 0 to 60000"; return out; }
      o.delayMs = *n;
      continue;
    }
    // Names args[i] rather than arg, so the message shows the argument as typed, including a
    // "=value" part.
    out.error = "unknown argument: " + args[i];
    return out;
  }
  // Also catches an explicitly empty "--data=". The folder is required even together with
  // --database.
  if (!o.help && o.dataDir.empty()) out.error = "--data DIR is required";
  return out;
}

// The defaults and limits in this text are written by hand; change them together with the initial
// values in Options and the checks in parseOptions.
std::string usageText() {
  return R"(Usage: kellenglanz-emulator --data DIR [options]

Serves a local stand-in of the hosted backend on http://HOST:PORT:
  /rest/v1     tables, views and functions of the public schema
  /auth/v1     sign-up, password and refresh-token grants, logout, user,
               password recovery by e-mailed code (recover, verify)
  /storage/v1  upload, removal and public download of objects

On the first start it creates a PostgreSQL cluster in DIR with the newest
installed server programs (/usr/lib/postgresql/<major>/bin) or those of
--postgres-bin (as the unprivileged user "postgres", or "nobody", when
started as root); a cluster is only started again by the major version
that made it. Then it applies in order, each only once: the platform
stand-in (emulator/platform/platform.sql), every file of
supabase/migrations in name order (tracked in
supabase_migrations.schema_migrations) and supabase/seed.sql. Demo pictures are generated for seeded objects without
bytes (card variants, <stem>.card.webp, as WebP). SIGINT or SIGTERM finish the requests in flight and stop PostgreSQL.

Options:
  --data DIR               data folder: database cluster, generated keys, logs (required)
  --port N                 port to listen on (default 54321)
  --host ADDR              address to listen on (default 127.0.0.1)
  --reset                  wipe the data folder's state first (database and keys)
  --token-lifetime SECONDS access token lifetime (default 3600)
  --recovery-code-lifetime SECONDS
                           how long a password recovery code stays valid (default 3600)
  --max-rows N             rows a read returns at most, for the top-level resource and
                           for each embedded list (default 50000)
  --delay-ms N             every answer waits N milliseconds before it is sent, as one
                           from a hosted project over the network would (default 0)
  --database URL           use this existing PostgreSQL database instead of starting one
  --postgres-bin DIR       folder of PostgreSQL's initdb, postgres and pg_ctl (default: the
                           newest /usr/lib/postgresql/<major>/bin that has them)
  --publishable-key KEY    the publishable key clients send (default
                           sb_publishable_kellenglanz_local_development_1)
  --confirm-signups        sign-ups need e-mail confirmation before the first sign-in
                           (default: confirmed at once)
  --project-dir DIR        repository root holding emulator/platform and supabase/
                           (default: the source tree this program was built from)
  --allow-origin ORIGIN    also let pages of ORIGIN (https://example.org) call the
                           emulator; repeatable. Pages of the app (kellenglanz://app)
                           and of loopback addresses are always allowed, others refused
  --help                   show this text

Keys: every request carries `apikey` with the publishable key or the service
key. The service key (full access, role service_role) and the token-signing
secret are generated on the first start into DIR/keys/service_key and
DIR/keys/jwt_secret (mode 0600); they are never printed or logged.

The database asks for passwords on local logins: they are generated into
DIR/keys as well (DIR/keys/pgpass for psql through PGPASSFILE). Each API
connects as its own role, none of them a superuser.

Passwords need at least 8 characters and are stored as bcrypt hashes.
A password change needs the current password (current_password), except
within 10 minutes of a recovery code's verification; it ends the member's
other sessions.

E-mails (the recovery codes) are not sent: each is written as one RFC 5322
file DIR/mail/<time>-<random>.eml (mode 0600).
)";
}

}  // namespace kg
