// corvane-config: turns the one configuration source into what the build embeds.
//
// Usage: corvane-config --config FILE --js OUT.js --header OUT.h [--secrets FILE]
//
// OUT.js is the page's configuration record (window.CORVANE); OUT.h holds the
// product information and the distinct service origins for the shell's policy,
// so the policy always names exactly the origins the page uses. The optional
// "links" object names the hosts of other map services whose shared links the
// search reads (CORVANE.links); the page never fetches them, so they stay out of
// the policy. The secrets file (written by the build from its settings, never
// committed) may hold "esriKey".
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

const char* const kPageFlags[] = {"production", "platform", "version", "highDetailEA", "highDetailNRW",
                                  "highDetailScotland", "highDetailVT", "highDetailNI"};
const char* const kProductFields[] = {"name", "version", "fileVersion", "publisher", "description",
                                      "appId", "scheme", "host"};

Json readJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  try {
    return Json::parse(in);
  } catch (const Json::parse_error& e) {
    throw std::runtime_error(path + " is not valid JSON: " + e.what());
  }
}

void writeFile(const std::string& path, const std::string& content) {
  std::ifstream existing(path, std::ios::binary);
  if (existing) {
    std::ostringstream old;
    old << existing.rdbuf();
    if (old.str() == content) return;  // keep the time stamp: nothing downstream rebuilds
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << content;
}

std::string cppString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f || c == '?') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// An origin is a scheme, a host and maybe a port: nothing that could add a
// directive or a path to the policy.
void checkOrigin(const std::string& name, const Json& value) {
  static const std::regex origin(R"(^https?://([A-Za-z0-9.-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?$)");
  if (!value.is_string() || !std::regex_match(value.get<std::string>(), origin))
    throw std::runtime_error("origins." + name + " must be an origin such as https://host.example, not " +
                             value.dump());
}

// A host name (or a bare domain label), lower case: nothing a pattern or a
// policy could misread.
void checkHost(const std::string& name, const Json& value) {
  static const std::regex host(R"(^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*$)");
  if (!value.is_string() || !std::regex_match(value.get<std::string>(), host))
    throw std::runtime_error("links." + name + " must be a lower-case host name such as maps.example.com, not " +
                             value.dump());
}

}  // namespace

int main(int argc, char** argv) {
  std::string configPath, jsPath, headerPath, secretsPath;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string arg = argv[i];
    if (arg == "--config") configPath = argv[i + 1];
    else if (arg == "--js") jsPath = argv[i + 1];
    else if (arg == "--header") headerPath = argv[i + 1];
    else if (arg == "--secrets") secretsPath = argv[i + 1];
    else {
      std::fprintf(stderr, "corvane-config: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  if (configPath.empty() || jsPath.empty() || headerPath.empty()) {
    std::fputs("Usage: corvane-config --config FILE --js OUT.js --header OUT.h [--secrets FILE]\n", stderr);
    return 2;
  }
  try {
    const Json config = readJson(configPath);
    const Json& product = config.at("product");
    const Json& page = config.at("page");
    const Json& origins = config.at("origins");
    if (!origins.is_object() || !origins.contains("api"))
      throw std::runtime_error("origins must be an object with at least \"api\"");
    for (const auto& [name, value] : origins.items()) checkOrigin(name, value);
    const Json links = config.contains("links") ? config.at("links") : Json::object();
    if (!links.is_object()) throw std::runtime_error("links must be an object of host names");
    for (const auto& [name, value] : links.items()) checkHost(name, value);
    for (const char* field : kProductFields)
      if (!product.at(field).is_string()) throw std::runtime_error(std::string("product.") + field + " must be text");

    // The page's record.
    Json record;
    record["api"] = origins.at("api");
    for (const char* flag : kPageFlags) record[flag] = page.at(flag);
    if (!secretsPath.empty()) {
      Json secrets = readJson(secretsPath);
      if (secrets.contains("esriKey") && secrets["esriKey"].is_string() && !secrets["esriKey"].get<std::string>().empty())
        record["esriKey"] = secrets["esriKey"];
    }
    std::ostringstream js;
    js << "// Generated by the build from the configuration source. Do not edit.\n"
          "window.CORVANE = Object.freeze({\n";
    for (const auto& [key, value] : record.items()) js << "  " << Json(key).dump() << ": " << value.dump() << ",\n";
    js << "  \"links\": Object.freeze({\n";
    for (const auto& [name, value] : links.items()) js << "    " << Json(name).dump() << ": " << value.dump() << ",\n";
    js << "  }),\n";
    js << "  \"origins\": Object.freeze({\n";
    for (const auto& [name, value] : origins.items()) js << "    " << Json(name).dump() << ": " << value.dump() << ",\n";
    js << "  })\n});\n";
    writeFile(jsPath, js.str());

    // The shell's product information and policy origins.
    std::vector<std::string> distinct;
    std::set<std::string> seen;
    for (const auto& [name, value] : origins.items())
      if (seen.insert(value.get<std::string>()).second) distinct.push_back(value.get<std::string>());
    std::ostringstream h;
    h << "// Generated by the build from the configuration source. Do not edit.\n"
         "#pragma once\n\n#include <array>\n#include <string_view>\n\nnamespace corvane::product {\n\n";
    const char* names[] = {"kName", "kVersion", "kFileVersion", "kPublisher", "kDescription", "kAppId", "kScheme", "kHost"};
    for (std::size_t i = 0; i < std::size(kProductFields); ++i)
      h << "inline constexpr std::string_view " << names[i] << " = "
        << cppString(product.at(kProductFields[i]).get<std::string>()) << ";\n";
    h << "\n// Every distinct service origin the page uses, for the content-security policy.\n"
         "inline constexpr std::array<std::string_view, "
      << distinct.size() << "> kServiceOrigins = {\n";
    for (const std::string& o : distinct) h << "    " << cppString(o) << ",\n";
    h << "};\n\n}  // namespace corvane::product\n";
    writeFile(headerPath, h.str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvane-config: %s: %s\n", configPath.c_str(), e.what());
    return 1;
  }
  return 0;
}
