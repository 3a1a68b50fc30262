/*
 * Answers the object routes of the storage API: upload, replace, delete and download.
 * handleStorage splits the path into bucket and name and picks the handler by method; handlers
 * throw StorageFailure, which it turns into a JSON error answer. Work on storage.objects runs in a
 * transaction after applyCaller, so the database's policies decide what the caller may do. Upload
 * and authenticated download then drop that role with "set local role none" before they touch the
 * bytes in _emulator.object_data. The order matters: the row check must come first, while the
 * caller's role is still set.
 */
#include "storage/storage_api.hpp"


#include <algorithm>

#include "common/digest.hpp"
#include "common/json_input.hpp"
#include "common/log.hpp"
#include "common/secrets.hpp"
#include "storage/multipart.hpp"

namespace kg {
namespace storage {

// Checks the name segment by segment, so a leading, trailing or doubled slash fails as an empty
// segment: "/a", "a/" and "a//b" are refused, and so is "a/../b". The limit of 1024 counts bytes,
// not characters.
bool validObjectName(const std::string& name) {
  if (name.empty() || name.size() > 1024) return false;
  size_t start = 0;
  for (;;) {
    size_t slash = name.find('/', start);
    std::string seg = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // Bytes from 0x80 up pass, so UTF-8 names are accepted.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  return true;
}

// Reduces a header value to its bare type for comparison: "Image/PNG; q=1" becomes "image/png".
// Without a ";" find returns npos and the whole text is used.
std::string baseMediaType(const std::string& contentType) {
  std::string t = contentType.substr(0, contentType.find(';'));
  t.erase(std::remove_if(t.begin(), t.end(), [](unsigned char c) { return c == ' ' || c == '\t'; }), t.end());
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
  return t;
}

bool mediaTypeAllowed(const std::vector<std::string>& allowed, const std::string& mediaType) {
  // An empty list means no restriction; loadBucket also yields one when the column is null.
  if (allowed.empty()) return true;
  std::string want = baseMediaType(mediaType);
  for (const auto& entry : allowed) {
    std::string a = baseMediaType(entry);
    if (a == want) return true;
    if (a.size() > 2 && a.compare(a.size() - 2, 2, "/*") == 0 &&
        want.compare(0, a.size() - 1, a.substr(0, a.size() - 1)) == 0)
      return true;
  }
  return false;
}

// Compares the leading bytes with the signature of the claimed type. Types without a known
// signature pass unchecked, so true does not prove that the content fits.
bool contentMatchesType(const std::string& mediaType, std::string_view data) {
  using namespace std::string_view_literals;
  std::string type = baseMediaType(mediaType);
  if (type == "image/jpeg") return data.starts_with("\xFF\xD8\xFF"sv);
  if (type == "image/png") return data.starts_with("\x89PNG\r\n\x1A\n"sv);
  if (type == "image/gif") return data.starts_with("GIF87a"sv) || data.starts_with("GIF89a"sv);
  // Bytes 4 to 7 hold the RIFF size and are skipped. The length test has to come first, since
  // substr throws when its start lies beyond the end.
  if (type == "image/webp") return data.size() >= 12 && data.starts_with("RIFF"sv) && data.substr(8, 4) == "WEBP"sv;
  return true;
}

// A bare number is taken as seconds, so "600" becomes "max-age=600"; other text such as "no-cache"
// is kept, and an empty field gets one hour.
std::string cacheControlValue(const std::string& field) {
  if (field.empty()) return "max-age=3600";
  if (std::all_of(field.begin(), field.end(), [](unsigned char c) { return std::isdigit(c); }))
    return "max-age=" + field;
  return field;
}

// The status appears twice: as the HTTP status and, as text, in the body's statusCode.
HttpResponse error(int status, const std::string& err, const std::string& message) {
  HttpResponse r;
  r.status = status;
  r.body = answerText(json({{"statusCode", std::to_string(status)}, {"error", err}, {"message", message}}));
  return r;
}

}  // namespace storage

namespace {

// 50 MiB, or 52,428,800 bytes. A bucket can lower this limit but not raise it.
constexpr long long kGlobalFileSizeLimit = 50LL * 1024 * 1024;

// Thrown by the handlers and their helpers to end a request; handleStorage catches it and copies
// the three fields into the answer.
struct StorageFailure {
  int status;
  std::string error, message;
};


// Turns each identification failure into a 401 with its own message, so code after this call can
// rely on having a caller.
Caller requireCaller(Backend& backend, const HttpRequest& req) {
  auto id = backend.identify(req);
  using F = Identification::Failure;
  switch (id.failure) {
    case F::NoApiKey: throw StorageFailure{401, "Unauthorized", "No API key found in request"};
    case F::BadApiKey: throw StorageFailure{401, "Unauthorized", "Invalid API key"};
    case F::ExpiredToken: throw StorageFailure{401, "Unauthorized", "JWT expired"};
    case F::BadToken: throw StorageFailure{401, "Unauthorized", "Invalid JWT"};
    default: return id.caller;
  }
}

// Maps PostgreSQL error codes to API answers: 42501 is a denied privilege or policy, 23505 a
// duplicate key, 23503 a missing referenced row and 22021 an invalid character. Other codes are
// logged in detail, while the client gets only a general 500.
StorageFailure fromDatabase(const pg::Error& e) {
  if (e.sqlstate == "42501")
    return {403, "Unauthorized", "new row violates row-level security policy"};
  if (e.sqlstate == "23505") return {409, "Duplicate", "The resource already exists"};
  // Possible although the upload looked the bucket up first, because the bucket can be deleted
  // between that query and the insert.
  if (e.sqlstate == "23503") return {404, "Bucket not found", "Bucket not found"};
  if (e.sqlstate == "22021") return {400, "InvalidRequest", "Request holds a NUL character"};
  logLine("storage: database error " + e.sqlstate + ": " + e.what());
  return {500, "internal", "Internal Server Error"};
}

struct Bucket {
  bool found = false;
  bool isPublic = false;
  // Empty when the column is null; the global limit then applies alone.
  std::optional<long long> sizeLimit;
  std::vector<std::string> allowedTypes;
};

// An unknown id is no error here: found stays false and the callers answer 404. The type array is
// fetched as JSON, so its entries need no parsing of PostgreSQL's array syntax.
Bucket loadBucket(pg::Connection& c, const std::string& id) {
  auto r = c.exec(
      "select public, file_size_limit, coalesce(array_to_json(allowed_mime_types), '[]'::json)::text "
      "from storage.buckets where id = $1",
      {id});
  Bucket b;
  if (r.rows() == 0) return b;
  b.found = true;
  b.isPublic = r.text(0, 0) == "t";
  if (!r.isNull(0, 1)) b.sizeLimit = std::stoll(r.text(0, 1));
  for (const auto& t : json::parse(r.text(0, 2))) b.allowedTypes.push_back(t.get<std::string>());
  return b;
}

// The file of an upload: a view into the request's body, which outlives it.
struct Upload {
  std::string_view data;
  std::string mediaType;
  std::string cacheControl;
};

// Accepts both upload styles: a multipart form, or the file as the raw body with its type and
// cache setting in the request headers.
Upload uploadFrom(const HttpRequest& req) {
  Upload u;
  std::string type = req.header("content-type");
  if (storage::baseMediaType(type) == "multipart/form-data") {
    auto boundary = multipart::boundaryOf(type);
    if (!boundary) throw StorageFailure{400, "InvalidRequest", "The multipart boundary is missing or invalid"};
    auto form = multipart::read(req.body, *boundary);
    if (!form.error.empty()) throw StorageFailure{400, "InvalidRequest", "Malformed multipart body: " + form.error};
    bool found = false;
    // A loop of its own, because the cacheControl field may come after the file, where the search
    // below has already stopped. If it is given more than once, the last one wins.
    for (const auto& part : form.parts)
      if (part.name == "cacheControl") u.cacheControl = std::string(part.content);
    for (const auto& part : form.parts) {
      // The file is the first part that is not one of these two fields, whatever its own field
      // name is.
      if (part.name == "cacheControl" || part.name == "metadata") continue;
      // Points into req.body and not into form, so it stays valid when form is destroyed at the
      // end of this block.
      u.data = part.content;
      u.mediaType = part.contentType;
      found = true;
      break;
    }
    if (!found) throw StorageFailure{400, "InvalidRequest", "No file found in the request"};
  } else {
    u.data = req.body;
    u.mediaType = req.header("content-type");
    std::string cc = req.header("cache-control");
    u.cacheControl = cc;
  }
  // Set before the type checks, so a bucket with a list of allowed types also judges uploads that
  // name no type.
  if (u.mediaType.empty()) u.mediaType = "application/octet-stream";
  return u;
}

}  // namespace

namespace {

// Identity, name and body are checked before a connection is taken from the pool, so a request
// refused for one of these does not occupy one. Size and type need the bucket's settings and
// follow after that.
HttpResponse uploadObject(Backend& backend, const HttpRequest& req, const std::string& bucketId,
                          const std::string& name, bool update) {
  Caller caller = requireCaller(backend, req);
  if (!storage::validObjectName(name))
    throw StorageFailure{400, "InvalidKey", "Invalid key: " + name};
  Upload up = uploadFrom(req);
  // For PUT the update branch below is tested first, so this flag makes a difference only for
  // POST.
  bool upsert = update || req.header("x-upsert") == "true";
  auto lease = backend.storagePool->acquire();
  auto& c = *lease;
  Bucket bucket = loadBucket(c, bucketId);
  if (!bucket.found) throw StorageFailure{404, "Bucket not found", "Bucket not found"};
  // A bucket limit of 10 MiB gives 10 MiB, one of 100 MiB still gives 50, and none gives 50.
  long long limit = std::min(bucket.sizeLimit.value_or(kGlobalFileSizeLimit), kGlobalFileSizeLimit);
  if (static_cast<long long>(up.data.size()) > limit)
    throw StorageFailure{413, "Payload too large", "The object exceeded the maximum allowed size"};
  std::string mediaType = storage::baseMediaType(up.mediaType);
  if (!storage::mediaTypeAllowed(bucket.allowedTypes, mediaType))
    throw StorageFailure{415, "invalid_mime_type", "mime type " + mediaType + " is not supported"};
  // A picture that is something else (a page, a script) would be served
  // under the picture's type.
  if (!storage::contentMatchesType(mediaType, up.data))
    throw StorageFailure{415, "invalid_mime_type", "The file's content is not of type " + mediaType};

  // The quotes are part of an HTTP entity tag. They are stored with it, so download can send the
  // value and compare it unchanged.
  std::string etag = "\"" + md5Hex(up.data) + "\"";
  json metadata = {{"eTag", etag},
                   {"size", up.data.size()},
                   {"mimetype", mediaType},
                   {"cacheControl", storage::cacheControlValue(up.cacheControl)},
                   {"contentLength", up.data.size()},
                   {"httpStatusCode", 200}};
  std::string owner = caller.sub();
  std::string objectId = secrets::uuid4();
  std::string finalId = pg::transaction(c, [&] {
    // The row is written under the caller's role, so the storage
    // policies decide; the bytes follow in the same transaction.
    applyCaller(c, caller, req.method, "/object/" + bucketId);
    // A caller without a subject gets no owner; an empty string would fail the cast to uuid.
    pg::Param ownerParam = owner.empty() ? pg::Param(std::nullopt) : pg::Param(owner);
    // $6 is the same owner as $4, passed again because one column takes a uuid and the other text.
    // The database adds lastModified to the metadata from its own clock.
    std::string values =
        "values ($1::uuid, $2, $3, $4::uuid, $6::text, jsonb_set($5::jsonb, '{lastModified}', "
        "to_jsonb(to_char(now() at time zone 'utc', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'))))";
    std::string sql = "insert into storage.objects(id, bucket_id, name, owner, owner_id, metadata) " + values;
    if (update) {
      auto r = c.exec(
          "update storage.objects set metadata = $3::jsonb, owner = $4::uuid, owner_id = $5::text, updated_at = now() "
          "where bucket_id = $1 and name = $2",
          {bucketId, name, metadata.dump(), ownerParam, ownerParam});
      // No row was changed, either because none has this name or because the policies hide it from
      // the caller; both get the same answer.
      if (r.affected() == 0) throw StorageFailure{404, "not_found", "Object not found"};
    } else if (upsert) {
      // On a conflict the existing row keeps its id, so the new objectId is not used.
      c.exec(sql + " on conflict (bucket_id, name) do update set metadata = excluded.metadata, "
                   "owner = excluded.owner, owner_id = excluded.owner_id, updated_at = now()",
             {objectId, bucketId, name, ownerParam, metadata.dump(), ownerParam});
    } else {
      c.exec(sql, {objectId, bucketId, name, ownerParam, metadata.dump(), ownerParam});
    }
    // Leaves the caller's role for the rest of the transaction, so reading the id back and writing
    // the bytes do not depend on the caller's rights.
    c.exec("set local role none");
    // Reads the id back rather than using objectId, because after an update or a conflict the row
    // has its older id.
    auto r = c.exec("select id::text from storage.objects where bucket_id = $1 and name = $2", {bucketId, name});
    if (r.rows() != 1) throw StorageFailure{500, "internal", "The object row was not written"};
    std::string id = r.text(0, 0);
    // A replaced object already has a bytes row under this id, hence the update on conflict.
    c.exec(
        "insert into _emulator.object_data(object_id, data) values ($1::uuid, $2) "
        "on conflict (object_id) do update set data = excluded.data",
        {pg::Param(id), pg::Param::borrowBytes(up.data)});
    return id;
  });
  HttpResponse res;
  res.body = json({{"Id", finalId}, {"Key", bucketId + "/" + name}}).dump();
  return res;
}

// Deletes the listed objects of one bucket and answers with the rows that were removed. Despite
// the key "prefixes", entries are compared as full names: "a/" does not delete "a/b.png".
HttpResponse removeObjects(Backend& backend, const HttpRequest& req, const std::string& bucketId) {
  Caller caller = requireCaller(backend, req);
  json body;
  try {
    // An empty body is read as {}, so it gets the answer about the missing property instead of the
    // one about invalid JSON.
    body = parseInput(req.body.empty() ? "{}" : req.body);
  } catch (const std::exception&) {
    throw StorageFailure{400, "InvalidRequest", "body must be JSON"};
  }
  if (!body.is_object() || !body.contains("prefixes") || !body["prefixes"].is_array())
    throw StorageFailure{400, "InvalidRequest", "body must have required property 'prefixes'"};
  if (body["prefixes"].empty() || body["prefixes"].size() > 1000)
    throw StorageFailure{400, "InvalidRequest", "prefixes must hold 1 to 1000 paths"};
  std::vector<std::string> names;
  for (const auto& p : body["prefixes"]) {
    if (!p.is_string()) throw StorageFailure{400, "InvalidRequest", "prefixes must be strings"};
    names.push_back(p.get<std::string>());
  }
  auto lease = backend.storagePool->acquire();
  auto& c = *lease;
  Bucket bucket = loadBucket(c, bucketId);
  if (!bucket.found) throw StorageFailure{404, "Bucket not found", "Bucket not found"};
  std::string result = pg::transaction(c, [&] {
    applyCaller(c, caller, req.method, "/object/" + bucketId);
    // The names travel as one JSON parameter, whatever their number. Names that do not exist or
    // that the policies keep from the caller are left out of the result; if nothing was deleted,
    // coalesce turns the null of json_agg into [].
    auto r = c.exec(
        "with gone as (delete from storage.objects where bucket_id = $1 and name in (select jsonb_array_elements_text($2::jsonb)) "
        "returning *) select coalesce(json_agg(to_jsonb(gone) - 'path_tokens'), '[]'::json)::text from gone",
        {bucketId, json(names).dump()});
    return r.text(0, 0);
  });
  HttpResponse res;
  res.body = result;
  return res;
}

// Serves both read routes. The public one asks for no key and relies on the bucket's public flag;
// the other identifies the caller and lets the policies decide.
HttpResponse download(Backend& backend, const HttpRequest& req, const std::string& bucketId,
                      const std::string& name, bool publicRoute) {
  if (!storage::validObjectName(name)) throw StorageFailure{400, "InvalidKey", "Invalid key: " + name};
  auto lease = backend.storagePool->acquire();
  auto& c = *lease;
  // The inner join on the bytes means that a row without stored data is answered as not found.
  const char* sql =
      "select coalesce(o.metadata->>'mimetype', 'application/octet-stream'), "
      "coalesce(o.metadata->>'cacheControl', 'max-age=3600'), coalesce(o.metadata->>'eTag', ''), "
      "to_char(o.updated_at at time zone 'utc', 'Dy, DD Mon YYYY HH24:MI:SS \"GMT\"'), d.data "
      "from storage.objects o join _emulator.object_data d on d.object_id = o.id "
      "join storage.buckets b on b.id = o.bucket_id "
      "where o.bucket_id = $1 and o.name = $2";
  std::optional<pg::Result> r;
  if (publicRoute) {
    // The extra condition gives an object in a private bucket the same 404 as one that does not
    // exist.
    r = c.exec(std::string(sql) + " and b.public", {bucketId, name}, true);
  } else {
    Caller caller = requireCaller(backend, req);
    // Visibility of the row decides, as the storage policies say.
    r = pg::transaction(c, [&] {
      applyCaller(c, caller, req.method, "/object/" + bucketId);
      // Asked under the caller's role; the data itself is read only after the role has been
      // dropped.
      auto visible = c.exec("select 1 from storage.objects where bucket_id = $1 and name = $2", {bucketId, name});
      c.exec("set local role none");
      // An empty result leads to the common 404 below, so a hidden object looks like a missing
      // one.
      if (visible.rows() == 0) return c.exec("select 1 where false", {}, true);
      return c.exec(sql, {bucketId, name}, true);
    });
  }
  if (r->rows() == 0) throw StorageFailure{404, "not_found", "Object not found"};
  HttpResponse res;
  res.contentType = r->text(0, 0);
  res.headers.emplace_back("Cache-Control", r->text(0, 1));
  std::string etag = r->text(0, 2);
  if (!etag.empty()) res.headers.emplace_back("ETag", etag);
  res.headers.emplace_back("Last-Modified", r->text(0, 3));
  // Browsers show the object only as its stored type, never as what its bytes look like.
  res.headers.emplace_back("X-Content-Type-Options", "nosniff");
  res.headers.emplace_back("Accept-Ranges", "bytes");
  // The client's copy is current: the answer keeps the headers set above but has neither body nor
  // content type. The texts must be equal, quotes included.
  if (!etag.empty() && req.header("if-none-match") == etag) {
    res.status = 304;
    res.contentType.clear();
    return res;
  }
  res.body = r->text(0, 4);
  return res;
}

}  // namespace

// Expects a path that starts with "object/". For GET, "object/public/pics/a/b.png" loses "object/"
// and "public/", and the first slash left then splits it into bucket "pics" and name "a/b.png".
HttpResponse handleStorage(Backend& backend, const HttpRequest& req) {
  try {
    const std::string& p = req.path;
    if (p.rfind("object/", 0) != 0) throw StorageFailure{404, "not_found", "Route not found"};
    std::string rest = p.substr(7);
    if (req.method == "GET" || req.method == "HEAD") {
      bool isPublic = rest.rfind("public/", 0) == 0;
      // The numbers are the lengths of the prefixes: 7 for "public/" and 14 for "authenticated/".
      // A path with neither is treated like an authenticated one.
      if (isPublic) rest = rest.substr(7);
      else if (rest.rfind("authenticated/", 0) == 0) rest = rest.substr(14);
      auto slash = rest.find('/');
      if (slash == std::string::npos) throw StorageFailure{404, "not_found", "Object not found"};
      return download(backend, req, rest.substr(0, slash), rest.substr(slash + 1), isPublic);
    }
    if (req.method == "POST" || req.method == "PUT") {
      auto slash = rest.find('/');
      if (slash == std::string::npos) throw StorageFailure{400, "InvalidKey", "Invalid key: "};
      // PUT replaces an existing object and fails with 404 when there is none; POST creates one.
      return uploadObject(backend, req, rest.substr(0, slash), rest.substr(slash + 1), req.method == "PUT");
    }
    if (req.method == "DELETE") {
      // The names to delete come in the body, so the path may hold only the bucket.
      if (rest.find('/') != std::string::npos)
        throw StorageFailure{404, "not_found", "Route not found"};
      return removeObjects(backend, req, rest);
    }
    throw StorageFailure{404, "not_found", "Route not found"};
  } catch (const StorageFailure& f) {
    return storage::error(f.status, f.error, f.message);
  } catch (const pg::Unavailable& e) {
    // The internal text goes to the log only; the client gets a fixed 503 message.
    logLine("storage: database unavailable: " + e.internal);
    return storage::error(503, "DatabaseUnavailable", "Service temporarily unavailable");
  } catch (const pg::Error& e) {
    auto f = fromDatabase(e);
    return storage::error(f.status, f.error, f.message);
  }
}

}  // namespace kg
