/*
 * Produces a small JSON file listing the time values of two historic map layers, read from a WMTS
 * capabilities XML document or, without one, from a fixed year range. readWmtsTimes parses the XML
 * with libxml2 and passes the root to collect, which uses textOf and children to fill a map from
 * layer id to values. buildSwissYears takes the two layers from that map, orders the Siegfried
 * years, and writes the text through writeTextFile.
 */
#include "swiss_years_build.h"

#include "heritage_output.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace corvane::data {

const char* const kSiegfriedLayer = "ch.swisstopo.hiks-siegfried";
const char* const kDufourLayer = "ch.swisstopo.hiks-dufour";

namespace {

// Trims spaces, tabs and line breaks from both ends, so "  1949\n" gives "1949". Null content or
// text that is only whitespace gives "". The libxml2 buffer is released with xmlFree by the
// unique_ptr.
std::string textOf(xmlNodePtr node) {
  std::unique_ptr<xmlChar, void (*)(void*)> content(xmlNodeGetContent(node), xmlFree);
  std::string text = content ? reinterpret_cast<const char*>(content.get()) : "";
  size_t first = text.find_first_not_of(" \t\r\n"), last = text.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// Child elements by local name, whatever namespace prefix the document uses.
std::vector<xmlNodePtr> children(xmlNodePtr node, const char* name) {
  std::vector<xmlNodePtr> out;
  for (xmlNodePtr c = node->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(c->name)) == name) out.push_back(c);
  return out;
}

// Depth-first walk that records each Layer element. The key is the text of the Layer's first
// Identifier child. The values are the Value texts of every Dimension whose Identifier is "Time".
// A Layer's subtree is not searched further, and a Layer without an Identifier is skipped. A Layer
// without a Time dimension maps to an empty list, and a repeated id keeps the last Layer seen.
void collect(xmlNodePtr node, std::map<std::string, std::vector<std::string>>& layers) {
  for (xmlNodePtr c = node->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (std::string(reinterpret_cast<const char*>(c->name)) == "Layer") {
      auto ids = children(c, "Identifier");
      if (ids.empty()) continue;
      std::vector<std::string> values;
      for (xmlNodePtr dimension : children(c, "Dimension")) {
        auto dimensionId = children(dimension, "Identifier");
        if (dimensionId.empty() || textOf(dimensionId[0]) != "Time") continue;
        for (xmlNodePtr value : children(dimension, "Value")) values.push_back(textOf(value));
      }
      layers[textOf(ids[0])] = values;
    } else {
      collect(c, layers);
    }
  }
}

}  // namespace

std::map<std::string, std::vector<std::string>> readWmtsTimes(const std::string& path) {
  // No network and no entity expansion: the document is data, not instructions.
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING), xmlFreeDoc);
  // NOERROR and NOWARNING stop libxml2 from printing, so the reason comes from xmlGetLastError
  // with its trailing newline dropped to keep the message on one line.
  if (!doc) {
    const xmlError* error = xmlGetLastError();
    std::string why = error && error->message ? error->message : "unreadable";
    if (!why.empty() && why.back() == '\n') why.pop_back();
    throw std::runtime_error(path + ": not a readable XML document" +
                             (error ? " (line " + std::to_string(error->line) + ": " + why + ")" : ""));
  }
  xmlNodePtr root = xmlDocGetRootElement(doc.get());
  if (!root || std::string(reinterpret_cast<const char*>(root->name)) != "Capabilities")
    throw std::runtime_error(path + ": not a WMTS capabilities document");
  std::map<std::string, std::vector<std::string>> layers;
  collect(root, layers);
  return layers;
}

size_t buildSwissYears(const SwissYearsBuild& build) {
  // Only the length is checked, so any ten characters pass.
  if (build.snapshot.size() != 10)
    throw std::runtime_error("snapshot \"" + build.snapshot + "\" is not of the form YYYY-MM-DD");
  std::vector<std::string> siegfried, dufour{"current"};
  if (build.capabilities.empty()) {
    // Without a document, the Siegfried list is every year from 1949 down to 1870, which is 80
    // values, and Dufour keeps the single value "current".
    for (int year = 1949; year >= 1870; --year) siegfried.push_back(std::to_string(year));
  } else {
    auto layers = readWmtsTimes(build.capabilities);
    auto found = layers.find(kSiegfriedLayer);
    if (found == layers.end()) throw std::runtime_error(build.capabilities + ": no layer " + kSiegfriedLayer);
    siegfried = found->second;
    if (std::find(siegfried.begin(), siegfried.end(), "1949") == siegfried.end())
      throw std::runtime_error(build.capabilities + ": the time values of " + kSiegfriedLayer +
                               " lack \"1949\", the year the map opens on");
    // Newest first, as the year menu lists them.
    std::sort(siegfried.begin(), siegfried.end(), std::greater<>());
    // std::unique drops only adjacent repeats, so it must follow the sort. A descending string
    // sort puts four-digit years in numeric order.
    siegfried.erase(std::unique(siegfried.begin(), siegfried.end()), siegfried.end());
    auto d = layers.find(kDufourLayer);
    // A missing Dufour layer, or one with no Time values, leaves the default "current".
    if (d != layers.end() && !d->second.empty()) dufour = d->second;
  }
  auto list = [](const std::vector<std::string>& values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + jsonString(values[i]);
    return text + "]";
  };
  std::string text = "{\n  \"snapshot\": " + jsonString(build.snapshot) +
                     ",\n  \"source\": \"https://wmts.geo.admin.ch/EPSG/3857/1.0.0/WMTSCapabilities.xml\","
                     "\n  \"licence\": \"swisstopo OGD\",\n  \"attribution\": \"©swisstopo\",\n  \"layers\": {\n    " +
                     jsonString(kSiegfriedLayer) + ": " + list(siegfried) + ",\n    " + jsonString(kDufourLayer) +
                     ": " + list(dufour) + "\n  }\n}\n";
  writeTextFile(build.out, text);
  return text.size();
}

}  // namespace corvane::data
