/*
 * Draws pictures of a plate with toppings from a name and a size, and stores them for object rows
 * that have no bytes yet. storeDemoImages picks format and size per row and calls makeDemoPng or
 * makeDemoWebp; both take their pixels from demoPixels, which seeds its generator with the name,
 * so equal names and sizes give equal pixels in either format. The PNG framing is built by hand
 * around zlib, while WebP comes from libwebp. Each picture's bytes and metadata are written in one
 * transaction.
 */
#include "storage/demo_images.hpp"

#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "common/digest.hpp"
#include "common/log.hpp"

namespace kg {
namespace {

struct Rgb {
  double r, g, b;
};

class Random {
 public:
  // Folds the seed in byte by byte, so a name leads to the same sequence on each run; bytes are
  // read as unsigned, so names beyond ASCII do not depend on the sign of char.
  explicit Random(const std::string& seed) {
    state_ = 1469598103934665603ull;
    for (unsigned char c : seed) state_ = (state_ ^ c) * 1099511628211ull;
  }
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    // Keeps the top 53 bits, which a double holds exactly, so the result is at least 0 and below
    // 1.
    return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53);
  }
  double range(double a, double b) { return a + (b - a) * next(); }

 private:
  uint64_t state_;
};

// Most significant byte first, as PNG requires: 800 (0x320) becomes 00 00 03 20.
void put32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// The length field counts only the data, while the CRC covers type and data together.
void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  put32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double smooth(double edge, double d, double soft) {
  // 1 inside, 0 outside, soft edge of `soft` pixels.
  double t = (edge - d) / soft + 0.5;
  return t < 0 ? 0 : t > 1 ? 1 : t;
}

}  // namespace

namespace {

// The picture's pixels, 8-bit RGB, row after row.
std::string demoPixels(const std::string& name, int width, int height) {
  // Every draw advances the generator, so adding, removing or reordering one changes the picture
  // of existing names.
  Random rnd(name);
  const Rgb backgrounds[][2] = {
      {{250, 214, 165}, {214, 120, 72}}, {{236, 226, 198}, {160, 180, 120}},
      {{252, 232, 200}, {230, 150, 110}}, {{220, 232, 210}, {120, 160, 110}},
      {{245, 222, 230}, {200, 120, 140}}};
  const Rgb toppings[] = {{214, 48, 49},  {76, 175, 80},  {255, 193, 7},  {123, 63, 130},
                          {245, 124, 0},  {139, 195, 74}, {255, 235, 160}, {121, 85, 72}};
  const auto& bg = backgrounds[static_cast<int>(rnd.next() * 5) % 5];
  double angle = rnd.range(0, 6.283);
  double cx = width * rnd.range(0.42, 0.58), cy = height * rnd.range(0.42, 0.58);
  double plate = std::min(width, height) * rnd.range(0.33, 0.4);
  struct Blob { double x, y, r; Rgb c; };
  std::vector<Blob> blobs;
  int count = 5 + static_cast<int>(rnd.next() * 6);
  for (int i = 0; i < count; ++i) {
    double a = rnd.range(0, 6.283), d = rnd.range(0, plate * 0.55);
    blobs.push_back({cx + std::cos(a) * d, cy + std::sin(a) * d, rnd.range(plate * 0.12, plate * 0.28),
                     toppings[static_cast<int>(rnd.next() * 8) % 8]});
  }
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * width * 3);
  double ca = std::cos(angle), sa = std::sin(angle);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Projects the pixel, seen from the centre, onto the gradient direction. That is at most
      // half the diagonal either way, so t stays within 0 to 1.
      double t = ((x - width / 2.0) * ca + (y - height / 2.0) * sa) / std::hypot(width, height) + 0.5;
      Rgb c = mix(bg[0], bg[1], t);
      double d = std::hypot(x - cx, y - cy);
      // Pixels farther out keep the plain background. With plate 200 the limit is 240, while the
      // shadow, shifted by about 12.8 pixels, ends near 230.
      if (d < plate * 1.1 + 20) {
        // shadow, rim and plate
        c = mix(c, {90, 60, 40}, 0.25 * smooth(plate * 1.04, std::hypot(x - cx - 8, y - cy - 10), 18));
        c = mix(c, {248, 246, 240}, smooth(plate, d, 2));
        // The difference of two discs leaves a thin ring around 0.8 of the plate's radius.
        c = mix(c, {232, 228, 220}, smooth(plate * 0.82, d, 3) - smooth(plate * 0.78, d, 3));
        if (d < plate * 0.8 + 2) {
          for (const auto& b : blobs) {
            double dx = x - b.x, dy = y - b.y;
            if (std::abs(dx) > b.r + 2 || std::abs(dy) > b.r + 2) continue;
            double bd = std::hypot(dx, dy);
            // The second factor clips toppings at the ring: a centre at up to 0.55 plus a radius
            // of up to 0.28 could reach 0.83 of the plate.
            double k = smooth(b.r, bd, 3) * smooth(plate * 0.8, d, 2);
            if (k > 0) {
              double shade = 0.85 + 0.15 * (1 - bd / b.r);
              c = mix(c, {b.c.r * shade, b.c.g * shade, b.c.b * shade}, k);
            }
          }
        }
      }
      raw += static_cast<char>(std::lround(std::clamp(c.r, 0.0, 255.0)));
      raw += static_cast<char>(std::lround(std::clamp(c.g, 0.0, 255.0)));
      raw += static_cast<char>(std::lround(std::clamp(c.b, 0.0, 255.0)));
    }
  }
  return raw;
}

// A demo photo's card variant: the same picture as <stem>.png.
constexpr std::string_view kCardSuffix = ".card.webp";

bool isCardVariant(const std::string& name) {
  return name.size() > kCardSuffix.size() && name.ends_with(kCardSuffix);
}

}  // namespace

std::string makeDemoPng(const std::string& name, int width, int height) {
  std::string pixels = demoPixels(name, width, height);
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // filter: none
    raw.append(pixels, static_cast<size_t>(y) * width * 3, static_cast<size_t>(width) * 3);
  }
  // compressBound gives the worst-case size; compress2 replaces zlen with the real length, to
  // which the buffer is then cut.
  uLongf zlen = compressBound(raw.size());
  std::string z(zlen, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(raw.data()),
                raw.size(), 6) != Z_OK)
    throw std::runtime_error("could not compress a picture");
  z.resize(zlen);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32(ihdr, static_cast<uint32_t>(width));
  put32(ihdr, static_cast<uint32_t>(height));
  // The length is explicit because the NUL bytes would end the literal early.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return png;
}

std::string makeDemoWebp(const std::string& name, int width, int height) {
  std::string pixels = demoPixels(name, width, height);
  uint8_t* out = nullptr;
  size_t size = WebPEncodeRGB(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 3, 80, &out);
  if (size == 0) throw std::runtime_error("could not encode a picture as WebP");
  // Copied before WebPFree releases the buffer that libwebp allocated.
  std::string webp(reinterpret_cast<const char*>(out), size);
  WebPFree(out);
  return webp;
}

void storeDemoImages(pg::Connection& conn) {
  auto missing = conn.exec(
      "select o.id::text, o.bucket_id, o.name from storage.objects o "
      "where not exists (select 1 from _emulator.object_data d where d.object_id = o.id) "
      "order by o.bucket_id, o.name");
  int stored = 0;
  for (int i = 0; i < missing.rows(); ++i) {
    std::string id = missing.text(i, 0), bucket = missing.text(i, 1), name = missing.text(i, 2);
    bool avatar = bucket != "recipe-images";
    bool card = !avatar && isCardVariant(name);
    std::string type = card ? "image/webp" : "image/png";
    std::string bytes = avatar ? makeDemoPng(name, 256, 256)
                        : card ? makeDemoWebp(name.substr(0, name.size() - kCardSuffix.size()) + ".png", 800, 600)
                               : makeDemoPng(name, 800, 600);
    pg::transaction(conn, [&] {
      conn.exec("insert into _emulator.object_data(object_id, data) values ($1::uuid, $2)",
                {pg::Param(id), pg::Param::bytes(bytes)});
      // The jsonb || replaces the keys listed here and keeps others the row already has; coalesce
      // is needed because null || object would be null.
      conn.exec(
          "update storage.objects set metadata = coalesce(metadata, '{}'::jsonb) || jsonb_build_object("
          "'size', $2::bigint, 'contentLength', $2::bigint, 'mimetype', $4::text, "
          "'cacheControl', 'max-age=3600', 'eTag', $3::text, 'lastModified', "
          "to_char(now() at time zone 'utc', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), 'httpStatusCode', 200) "
          "where id = $1::uuid",
          {id, std::to_string(bytes.size()), "\"" + md5Hex(bytes) + "\"", type});
    });
    ++stored;
  }
  if (stored) logLine("emulator: generated " + std::to_string(stored) + " demo pictures");
}

}  // namespace kg
