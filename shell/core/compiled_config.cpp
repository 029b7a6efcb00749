/*
 * Assembles the read-only start-up configuration. The asset source is called once, and the table
 * must hold "/index.html". The product constants, a content policy built from the table's script
 * digests, the table itself and the granted permissions are then packed together. The same build
 * can run on a separate thread with a larger stack; any exception it throws is carried back and
 * rethrown on the caller.
 */
#include "core/compiled_config.h"

#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>

#include "core/content_policy.h"
#include "corvane/product_config.h"

namespace corvane {

// Reads up to three dot-separated parts, and from_chars takes leading digits only: "1.4rc2.7"
// gives {1, 4, 7}, "2.x" gives {2, 0, 0}, and a fourth part is ignored.
VersionNumbers versionNumbers(std::string_view version) {
  unsigned parts[3] = {0, 0, 0};
  for (unsigned& part : parts) {
    const std::size_t dot = version.find('.');
    const std::string_view text = version.substr(0, dot);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc()) part = value;
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  return {parts[0], parts[1], parts[2]};
}

bool CompiledConfig::grants(WebPermission p) const {
  return std::find(grantedPermissions.begin(), grantedPermissions.end(), p) != grantedPermissions.end();
}

CompiledConfig buildCompiledConfig(AssetSource source) {
  namespace pc = product;
  AssetTable assets = source();
  // This check means resolveAsset on the resulting table always finds its last fallback.
  if (!assets.contains("/index.html")) throw std::runtime_error("the embedded page has no index.html");
  return CompiledConfig{
      ProductInfo{std::string(pc::kName), std::string(pc::kVersion), std::string(pc::kFileVersion),
                  std::string(pc::kPublisher), std::string(pc::kDescription), std::string(pc::kAppId),
                  std::string(pc::kScheme), std::string(pc::kHost)},
      buildContentPolicy(pc::kServiceOrigins, assets.scriptDigests()),
      assets,
      // The locate control and copy/paste of coordinates and links.
      {WebPermission::Geolocation, WebPermission::Clipboard},
  };
}

namespace {
struct StartupJob {
  AssetSource source;
  std::optional<CompiledConfig> result;
  std::exception_ptr error;
};

void* runStartupJob(void* arg) {
  auto* job = static_cast<StartupJob*>(arg);
  try {
    job->result.emplace(buildCompiledConfig(job->source));
  } catch (...) {
    job->error = std::current_exception();
  }
  return nullptr;
}
}  // namespace

CompiledConfig buildCompiledConfigOnStartupThread(AssetSource source) {
  constexpr std::size_t kStackSize = 8u * 1024u * 1024u;
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0)
    throw std::runtime_error(std::string("cannot prepare the start-up thread: ") + std::strerror(rc));
  // job lives on this stack, so the join below must finish before job is read or goes out of
  // scope.
  StartupJob job{source, std::nullopt, nullptr};
  pthread_t thread;
  int rc = pthread_attr_setstacksize(&attr, kStackSize);
  // The thread is created only if the stack size was accepted; either call's error code ends up in
  // rc.
  if (rc == 0) rc = pthread_create(&thread, &attr, runStartupJob, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) throw std::runtime_error(std::string("cannot start the start-up thread: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
  return std::move(*job.result);
}

}  // namespace corvane
