// The 3D view's packed streams read back as the page reads them: base64 decoded, then inflated,
// give the bytes packed, with the padding asked for, whatever the pieces and their sizes (the
// base64 is written in parts, keeping the bytes of an unfinished group of three for the next).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/views/view_packing.h"

namespace usipost::testing {
namespace {

std::vector<unsigned char> FromBase64(const std::string& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> bytes;
  unsigned bits = 0, count = 0;
  for (char c : text) {
    if (c == '=') break;
    const std::size_t v = digits.find(c);
    EXPECT_NE(v, std::string::npos) << "not base64: " << c;
    bits = (bits << 6) | static_cast<unsigned>(v);
    if ((count += 6) >= 8) bytes.push_back(static_cast<unsigned char>(bits >> (count -= 8)));
  }
  return bytes;
}

std::vector<unsigned char> Inflated(const std::vector<unsigned char>& deflated, std::size_t size) {
  std::vector<unsigned char> out(size + 1);
  uLongf length = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &length, deflated.data(), static_cast<uLong>(deflated.size())), Z_OK);
  out.resize(length);
  return out;
}

// Packs pieces of these sizes, each followed by padding to 8 bytes when asked; the page must read
// back exactly what was meant.
std::vector<unsigned char> PackedAndReadBack(const std::vector<std::size_t>& sizes, bool pad,
                                             std::vector<unsigned char>& meant) {
  std::FILE* file = std::tmpfile();
  cli::PackedStream s;
  cli::StartPackedStream(s, file, 1);
  std::uint32_t noise = 12345;
  for (std::size_t size : sizes) {
    std::vector<unsigned char> piece(size);
    for (auto& b : piece) b = static_cast<unsigned char>((noise = noise * 1103515245 + 12345) >> 24);
    cli::PackBytes(s, piece.data(), piece.size());
    meant.insert(meant.end(), piece.begin(), piece.end());
    if (pad) {
      cli::PackPadding(s, 8);
      meant.resize((meant.size() + 7) / 8 * 8, 0);
    }
  }
  EXPECT_TRUE(cli::FinishPackedStream(s));
  std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
  std::fclose(file);
  return Inflated(FromBase64(text), meant.size());
}

TEST(ViewPacking, StreamsReadBackAsPacked) {
  const struct {
    const char* what;
    std::vector<std::size_t> sizes;
    bool pad;
  } kCases[] = {
      {"nothing", {}, false},
      {"one byte", {1}, false},
      {"two bytes, a group of three unfinished", {2}, true},
      {"pieces across the writes of base64, random bytes that do not deflate", {3 << 20, 7, 1 << 19, 5}, true},
      {"odd pieces", {1, 2, 3, 4, 5, 6, 7, 8, 9, 65537}, true},
  };
  for (const auto& c : kCases) {
    std::vector<unsigned char> meant;
    EXPECT_EQ(PackedAndReadBack(c.sizes, c.pad, meant), meant) << c.what;
  }
}

}  // namespace
}  // namespace usipost::testing
