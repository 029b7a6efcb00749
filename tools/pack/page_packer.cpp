#include "page_packer.h"

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace fs = std::filesystem;

namespace corvane::pack {
namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Rewrites a file only when its content differs, keeping its time stamp otherwise.
bool writeIfChanged(const fs::path& path, const std::string& content) {
  std::error_code ec;
  if (fs::exists(path, ec) && fs::file_size(path, ec) == content.size() && readFile(path) == content) return false;
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, path);
  return true;
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A C++ string literal that survives any byte in a file name.
std::string cppLiteral(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string_view("/._-+ ,;=@~!#$%&()[]{}^'`").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

// Collects key -> file for every regular file below the roots; later roots win.
std::map<std::string, fs::path> collectFiles(const std::vector<fs::path>& roots) {
  std::map<std::string, fs::path> files;
  for (const fs::path& root : roots) {
    if (!fs::is_directory(root)) continue;  // a generated folder may not exist yet
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().filename().string();
      if (!name.empty() && name[0] == '.') {  // editor and system droppings
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      if (!it->is_regular_file()) continue;
      files["/" + fs::relative(it->path(), root).generic_string()] = it->path();
    }
  }
  return files;
}

std::string compressCached(const std::string& raw, const std::string& digestHex, const fs::path& cacheDir,
                           bool& compressedNow) {
  fs::path cached = cacheDir.empty() ? fs::path() : cacheDir / (digestHex + ".br");
  std::error_code ec;
  if (!cached.empty() && fs::is_regular_file(cached, ec)) {
    compressedNow = false;
    return readFile(cached);
  }
  compressedNow = true;
  std::string packed = brotliCompress(raw);
  if (!cached.empty()) writeIfChanged(cached, packed);
  return packed;
}

}  // namespace

std::string sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr))
    throw std::runtime_error("SHA-256 failed");
  return std::string(reinterpret_cast<char*>(digest), length);
}

std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string brotliCompress(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  std::size_t outSize = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &outSize,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("Brotli compression failed");
  out.resize(outSize);
  return out;
}

bool isScriptFile(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".js" || ext == ".mjs" || ext == ".cjs";
}

Summary packPage(const Options& options) {
  Summary summary;
  if (!options.cacheDir.empty()) fs::create_directories(options.cacheDir);
  fs::create_directories(options.outDir);

  struct Stored {
    std::size_t offset, length;
  };
  std::unordered_map<std::string, Stored> byDigest;  // de-duplication of identical files
  std::string blob;
  std::ostringstream entries;
  std::vector<std::string> scriptDigests;

  for (const auto& [key, path] : collectFiles(options.roots)) {
    const std::string raw = readFile(path);
    const std::string digest = sha256(raw);
    const std::string digestHex = hex(digest);
    auto found = byDigest.find(digestHex);
    if (found == byDigest.end()) {
      bool compressedNow = false;
      const std::string packed = compressCached(raw, digestHex, options.cacheDir, compressedNow);
      summary.compressedNow += compressedNow ? 1 : 0;
      while (blob.size() % 8) blob += '\0';
      found = byDigest.emplace(digestHex, Stored{blob.size(), packed.size()}).first;
      blob += packed;
      ++summary.stored;
      summary.storedBytes += packed.size();
    }
    entries << "    {" << cppLiteral(key) << ", " << key.size() << ", corvane_page_blob + " << found->second.offset
            << ", " << found->second.length << ", " << raw.size() << "},\n";
    if (isScriptFile(path)) scriptDigests.push_back("'sha256-" + base64(digest) + "'");
    ++summary.files;
    summary.rawBytes += raw.size();
  }
  std::sort(scriptDigests.begin(), scriptDigests.end());
  scriptDigests.erase(std::unique(scriptDigests.begin(), scriptDigests.end()), scriptDigests.end());

  std::ostringstream table;
  table << "// Generated by corvane-pack. Do not edit.\n"
           "#include \"core/asset_table.h\"\n\n"
           "extern \"C\" const unsigned char corvane_page_blob[];\n\n"
           "namespace {\n"
           "// Sorted by key: the index is an exact-match binary search.\n"
           "const corvane::AssetEntry kEntries[] = {\n"
        << entries.str()
        << "    {\"\", 0, nullptr, 0, 0},\n"  // keeps the array non-empty
           "};\n"
           "const std::string_view kScriptDigests[] = {\n";
  for (const std::string& d : scriptDigests) table << "    " << cppLiteral(d) << ",\n";
  table << "    \"\",\n};\n}  // namespace\n\n"
           "corvane::AssetTable corvane::embeddedAssets() {\n"
        << "  return corvane::AssetTable({kEntries, " << summary.files << "}, {kScriptDigests, " << scriptDigests.size()
        << "});\n}\n";

  const fs::path blobPath = fs::absolute(options.outDir / "page-blob.bin");
  std::string assembly =
      "/* Generated by corvane-pack: the stored bytes of every page file. */\n"
      "  .section .rodata\n"
      "  .global corvane_page_blob\n"
      "  .type corvane_page_blob, @object\n"
      "  .balign 16\n"
      "corvane_page_blob:\n"
      "  .incbin \"" +
      blobPath.generic_string() +
      "\"\n"
      "  .byte 0\n"
      "  .size corvane_page_blob, . - corvane_page_blob\n"
      "  .section .note.GNU-stack,\"\",@progbits\n";

  summary.changed |= writeIfChanged(blobPath, blob);
  summary.changed |= writeIfChanged(options.outDir / "page-table.cpp", table.str());
  summary.changed |= writeIfChanged(options.outDir / "page-blob.S", assembly);
  return summary;
}

}  // namespace corvane::pack
