/*
 * Shared helpers that turn values into JSON text and write, read or hash files. The string and
 * number formatters produce pieces the builders join by hand. File reads and writes use binary
 * mode, so no line-ending conversion alters the bytes. fileSha256 streams a file through OpenSSL.
 */
#include "heritage_output.h"

#include "ring_set.h"

#include <openssl/evp.h>
#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace corvane::data {

std::string jsonString(const std::string& text) {
  try {
    // dump throws on invalid UTF-8 by default. The error quotes at most the first 60 bytes of the
    // text.
    return nlohmann::json(text).dump();
  } catch (const nlohmann::json::exception&) {
    throw std::runtime_error("text is not valid UTF-8: \"" + text.substr(0, 60) + "\"");
  }
}

double roundDecimals(double value, int decimals) {
  double scale = std::pow(10.0, decimals);
  double rounded = std::round(value * scale) / scale;
  // -0.0 compares equal to 0, so roundDecimals(-0.00004, 4) rounds to -0 and returns +0.0.
  return rounded == 0 ? 0.0 : rounded;  // no "-0"
}

std::string shortestDouble(double value) {
  // Zero, including -0, prints as "0". For other values, to_chars gives the shortest text that
  // reads back the same, so 0.1 prints as "0.1".
  if (value == 0) return "0";
  std::array<char, 32> text{};
  auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) throw std::runtime_error("cannot write a number");
  return std::string(text.data(), end);
}

std::string coordinatePair(double lon, double lat, int decimals) {
  if (decimals < 0) return "[" + shortestDouble(lon) + "," + shortestDouble(lat) + "]";
  return "[" + formatCoordinate(lon, decimals) + "," + formatCoordinate(lat, decimals) + "]";
}

void writeTextFile(const std::filesystem::path& path, const std::string& text) {
  // create_directories accepts an existing folder and throws if it cannot create one.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // A failed open leaves the stream bad, so this single flush check covers both opening and
  // writing.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string readTextFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string fileSha256(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!digest || !EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr))
    throw std::runtime_error("SHA-256 unavailable");
  std::array<char, 65536> buffer{};
  // read fails on the final partial block, but gcount still holds its bytes, so that tail is
  // hashed before the loop stops. An empty file hashes no data.
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0)
    EVP_DigestUpdate(digest.get(), buffer.data(), static_cast<size_t>(in.gcount()));
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(digest.get(), sum, &length);
  static const char* hex = "0123456789abcdef";
  std::string out;
  // Each digest byte becomes two hex digits, high nibble first, so SHA-256's 32 bytes give 64
  // characters.
  for (unsigned i = 0; i < length; ++i) {
    out += hex[sum[i] >> 4];
    out += hex[sum[i] & 15];
  }
  return out;
}

}  // namespace corvane::data
