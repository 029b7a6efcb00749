#include "core/service_paths.h"

#include <gtest/gtest.h>

namespace {

TEST(ServicePaths, ApiEndpointsAreNotAnsweredWithThePage) {
  struct Case {
    const char* path;
    bool service;
  };
  const Case cases[] = {
      {"/geocode", true},        {"/geocode?q=avebury", true}, {"/resolve?url=x", true},
      {"/b", true},              {"/feedback", true},          {"/highdetail/catalogue.json", true},
      {"/print/preview", true},  {"/beacon.js", false},        {"/bench", false},
      {"/printing.css", false},  {"/index.html", false},       {"/", false},
      {"/feedback-rules.js", false},
  };
  for (const Case& c : cases) EXPECT_EQ(corvane::isServicePath(c.path), c.service) << c.path;
}

}  // namespace
