/*
 * Table tests for request routing: isServicePath flags API endpoints that must not be answered
 * with the page, and routeRequest sends each path to relief tiles, printing, page files or
 * not-on-this-server.
 */
#include "core/request_route.h"

#include <gtest/gtest.h>

namespace {

// Prefixes match only at a path-segment or query boundary, so "/print/preview" is a service path
// but "/printing.css" and "/feedback-rules.js" are not.
TEST(ServicePaths, ApiEndpointsAreNotAnsweredWithThePage) {
  struct Case {
    const char* path;
    bool service;
  };
  const Case cases[] = {
      {"/geocode", true},
      {"/geocode?q=avebury", true},
      {"/resolve?url=x", true},
      {"/b", true},
      {"/feedback", true},
      {"/highdetail/catalogue.json", true},
      {"/print/preview", true},
      {"/beacon.js", false},
      {"/bench", false},
      {"/printing.css", false},
      {"/index.html", false},
      {"/", false},
      {"/feedback-rules.js", false},
  };
  for (const Case& c : cases) EXPECT_EQ(corvane::isServicePath(c.path), c.service) << c.path;
}

// "/pro/" with its slash goes to relief tiles, but "/pro" alone is a page file. "/print" matches
// Print even without a trailing segment. Service paths route to NotOnThisServer.
TEST(RequestRoute, EachPathGoesToOnePartOfTheProgram) {
  using corvane::RequestRoute;
  struct Case {
    const char* path;
    RequestRoute route;
  };
  const Case cases[] = {
      {"/pro/shade/14/8100/5400.webp", RequestRoute::ReliefTile},
      {"/pro/", RequestRoute::ReliefTile},
      {"/pro", RequestRoute::PageFile},
      {"/profile.js", RequestRoute::PageFile},
      {"/print/preview", RequestRoute::Print},
      {"/print/a3?lat=51&lon=-1", RequestRoute::Print},
      {"/print", RequestRoute::Print},
      {"/printing.css", RequestRoute::PageFile},
      {"/geocode?q=avebury", RequestRoute::NotOnThisServer},
      {"/highdetail/catalogue.json", RequestRoute::NotOnThisServer},
      {"/", RequestRoute::PageFile},
      {"/search/search.js", RequestRoute::PageFile},
  };
  for (const Case& c : cases) EXPECT_EQ(c.route, corvane::routeRequest(c.path)) << c.path;
}

}  // namespace
