// The deflate and base64 stream of the 3D view's data.
#include "cli/views/view_packing.h"

#include <algorithm>
#include <string>

namespace usipost::cli {
namespace {

// Turns bytes into a zlib stream and that into base64 text on a file, without holding the whole of
// either. PackBytes feeds Deflate, which collects compressed bytes in `s.deflated` and calls Drain
// to encode and write them once 256 KiB have gathered. StartPackedStream must come first, and
// FinishPackedStream last, as it flushes zlib and releases its state. A failure at any step sets
// `s.failed`, which stops further packing and comes out as the result of FinishPackedStream.
constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kChunk = 1 << 16;

// Appends base64 of whole groups of three bytes; returns the bytes encoded.
std::size_t AppendBase64(std::string& text, const unsigned char* bytes, std::size_t n, bool last) {
  // Before the end only full groups are encoded, as '=' padding inside the stream would end the
  // base64 early: of 7 bytes 6 are used and 1 waits.
  const std::size_t whole = last ? n : n / 3 * 3;
  for (std::size_t i = 0; i < whole; i += 3) {
    const unsigned a = bytes[i], b = i + 1 < n ? bytes[i + 1] : 0, c = i + 2 < n ? bytes[i + 2] : 0;
    const unsigned triple = (a << 16) | (b << 8) | c;
    text += kBase64Digits[(triple >> 18) & 63];
    text += kBase64Digits[(triple >> 12) & 63];
    text += i + 1 < n ? kBase64Digits[(triple >> 6) & 63] : '=';
    text += i + 2 < n ? kBase64Digits[triple & 63] : '=';
  }
  return whole;
}

// Writes the compressed bytes held as base64, keeping up to two for the next group of three.
void Drain(PackedStream& s, bool last) {
  std::string text;
  text.reserve(s.deflated.size() / 3 * 4 + 4);
  const std::size_t used = AppendBase64(text, s.deflated.data(), s.deflated.size(), last);
  s.deflated.erase(s.deflated.begin(), s.deflated.begin() + static_cast<std::ptrdiff_t>(used));
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), s.out) != text.size()) s.failed = true;
}

void Deflate(PackedStream& s, const void* data, std::size_t n, int flush) {
  // zlib declares its input pointer non-const but only reads through it.
  s.zip.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  s.zip.avail_in = static_cast<uInt>(n);
  unsigned char chunk[kChunk];
  int status = Z_OK;
  do {
    s.zip.next_out = chunk;
    s.zip.avail_out = kChunk;
    status = deflate(&s.zip, flush);
    if (status == Z_STREAM_ERROR) s.failed = true;
    // A completely filled chunk may mean more output is waiting, so the loop goes round again;
    // with Z_FINISH it runs on until zlib reports the end of the stream.
    s.deflated.insert(s.deflated.end(), chunk, chunk + (kChunk - s.zip.avail_out));
  } while (!s.failed && (s.zip.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END)));
  if (s.deflated.size() >= 4 * kChunk) Drain(s, false);
}

}  // namespace

void StartPackedStream(PackedStream& s, std::FILE* out, int level) {
  s.out = out;
  s.zip = z_stream{};
  s.failed = deflateInit(&s.zip, level) != Z_OK;
  s.started = !s.failed;
  s.deflated.clear();
  s.inBytes = 0;
}

void PackBytes(PackedStream& s, const void* data, std::size_t n) {
  // zlib takes at most 4 GiB at a time.
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (!s.failed && n > 0) {
    const std::size_t part = std::min<std::size_t>(n, 1u << 30);
    Deflate(s, bytes, part, Z_NO_FLUSH);
    bytes += part;
    n -= part;
    s.inBytes += part;
  }
}

void PackPadding(PackedStream& s, std::size_t alignment) {
  static const unsigned char zeros[16] = {};
  // After 13 bytes with alignment 8, `rest` is 5 and 3 zeros follow. `alignment` must not be 0,
  // nor above the 16 zeros held here.
  const std::size_t rest = s.inBytes % alignment;
  if (rest != 0) PackBytes(s, zeros, alignment - rest);
}

bool FinishPackedStream(PackedStream& s) {
  if (s.started) {
    if (!s.failed) Deflate(s, nullptr, 0, Z_FINISH);
    deflateEnd(&s.zip);
    s.started = false;
  }
  if (!s.failed) Drain(s, true);
  return !s.failed;
}

}  // namespace usipost::cli
