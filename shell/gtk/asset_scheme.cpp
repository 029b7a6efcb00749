#include "gtk/asset_scheme.h"

#include <string>

#include "core/asset_request.h"

namespace corvane {
namespace {

void answerRequest(WebKitURISchemeRequest* request, gpointer data) {
  const auto* config = static_cast<const CompiledConfig*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  AssetResponse answer = answerAssetRequest(config->assets, path ? path : "/");

  auto* body = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.contentType.c_str());
  // These headers replace all others, so the content type is repeated here
  // or fetch() would see none.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.contentType.c_str());
  if (answer.withPolicy) soup_message_headers_append(headers, "Content-Security-Policy", config->contentPolicy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void registerAssetScheme(WebKitWebContext* context, const CompiledConfig& config) {
  const char* scheme = config.product.scheme.c_str();
  webkit_web_context_register_uri_scheme(context, scheme, answerRequest, const_cast<CompiledConfig*>(&config), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}  // namespace corvane
