/*
 * Downloads text over HTTP through a libcurl that is loaded at run time. fetch_page walks the
 * access forms of an address and calls http_get for each, which makes one transfer and reports an
 * ordinary failure as nullopt, so the next form gets its turn. curl() supplies the function table
 * to both http_get and the handle's deleter. While easy_perform runs, libcurl calls back into
 * append_body and on_progress; either can stop the transfer, and http_get then returns nullopt.
 */
#include "wacc/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "wacc/html_table.h"
#include "wacc/sources.h"

namespace trevna::wacc {
namespace {

struct Body {
  std::string bytes;
  bool too_large = false;
};

// Called for each chunk that arrives. The size is checked before appending, so `bytes` never grows
// past MAX_BODY_BYTES: a body of exactly that size passes, one byte more stops it. libcurl treats
// a return value other than the chunk's size as a write error.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  std::size_t n = size * count;
  if (body->bytes.size() + n > MAX_BODY_BYTES) {
    body->too_large = true;
    return 0;  // aborts the transfer
  }
  body->bytes.append(data, n);
  return n;
}

// libcurl is loaded on the first request rather than at program start: it
// brings two dozen libraries (TLS, Kerberos, LDAP, …) that the command-line
// doors without network would otherwise load and relocate on every run.
struct Curl {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_strerror) easy_strerror;
};

// The cast takes its type from the field passed in, so each pointer gets the signature declared in
// curl.h. A missing symbol throws here, which keeps null entries out of a finished table.
template <typename Function>
void bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  if (function == nullptr) throw FetchError(std::string("HTTP 客户端初始化失败（缺少 ") + name + "）");
}

// Loaded and initialised once; a failed load throws and is tried again on the next request.
const Curl& curl() {
  // A static local is initialised by one thread while others wait, so global_init is not run
  // concurrently from here.
  static const Curl loaded = [] {
    // RTLD_NOW makes unresolved symbols fail here, where they become a FetchError, and not at a
    // later call. The handle must stay open, since the table's pointers lead into the library.
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* reason = ::dlerror();
      throw FetchError(std::string("HTTP 客户端初始化失败（") + (reason ? reason : "libcurl.so.4") + "）");
    }
    Curl c{};
    bind(library, "curl_global_init", c.global_init);
    bind(library, "curl_easy_init", c.easy_init);
    bind(library, "curl_easy_setopt", c.easy_setopt);
    bind(library, "curl_easy_perform", c.easy_perform);
    bind(library, "curl_easy_cleanup", c.easy_cleanup);
    bind(library, "curl_easy_strerror", c.easy_strerror);
    if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw FetchError("HTTP 客户端初始化失败");
    return c;
  }();
  return loaded;
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl().easy_cleanup(handle); }
};

// Failures of the request itself rather than of the network.
bool is_setup_failure(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_FAILED_INIT:
    case CURLE_URL_MALFORMAT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_UNKNOWN_OPTION:
      return true;
    default:
      return false;
  }
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const FetchLimit*>(user)->over() ? 1 : 0;  // non-zero aborts the transfer
}

}  // namespace

// Without a flag only the deadline counts, and the default deadline, time_point::max(), is never
// reached in practice.
bool FetchLimit::over() const {
  return (cancelled && cancelled->load()) || std::chrono::steady_clock::now() >= deadline;
}

std::optional<std::string> http_get(const std::string& url, double timeout_seconds, const FetchLimit& limit) {
  // Tested before curl(), so a limit that is already over does not even load the library.
  if (limit.over()) return std::nullopt;
  if (limit.deadline != std::chrono::steady_clock::time_point::max()) {
    const double left =
        std::chrono::duration<double>(limit.deadline - std::chrono::steady_clock::now()).count();
    // With 3 s left, a 12 s timeout becomes 3 s. The deadline may pass after the check above and
    // make `left` negative; the floor turns that into 1 ms.
    timeout_seconds = std::min(timeout_seconds, std::max(left, 0.001));
  }
  const Curl& api = curl();
  std::unique_ptr<CURL, CurlDeleter> handle(api.easy_init());
  if (!handle) throw FetchError("HTTP 客户端初始化失败");
  CURL* h = handle.get();
  Body body;
  char error_text[CURL_ERROR_SIZE] = {};
  const bool https = url.rfind("https://", 0) == 0;
  // Zero or less becomes 1 ms, because libcurl reads a timeout of 0 as no limit at all.
  const long timeout_ms = timeout_seconds > 0 ? static_cast<long>(timeout_seconds * 1000.0) : 1L;

  api.easy_setopt(h, CURLOPT_URL, url.c_str());
  api.easy_setopt(h, CURLOPT_HTTPGET, 1L);
  api.easy_setopt(h, CURLOPT_USERAGENT, "curl/8.0");
  // Another scheme, such as ftp, fails with CURLE_UNSUPPORTED_PROTOCOL, which is_setup_failure
  // turns into a FetchError.
  api.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Never follow a redirect from HTTPS down to plain HTTP.
  api.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  api.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  api.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  api.easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms);
  // Keeps libcurl from using signals for timeouts, which is unsafe in a program with several
  // threads.
  api.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  // Refuses a transfer whose announced length is too big; append_body covers answers that announce
  // none.
  api.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MAX_BODY_BYTES));
  api.easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
  api.easy_setopt(h, CURLOPT_WRITEDATA, &body);
  api.easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  // Checked about once a second even while nothing arrives: the deadline and cancel reach a stalled transfer.
  api.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  api.easy_setopt(h, CURLOPT_XFERINFODATA, &limit);
  api.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

  CURLcode code = api.easy_perform(h);
  // The move matters: `body.bytes` is a member, so a plain return would copy up to 4 MiB.
  if (code == CURLE_OK) return std::move(body.bytes);
  if (is_setup_failure(code)) {
    std::string reason = error_text[0] ? error_text : api.easy_strerror(code);
    throw FetchError("无法请求地址 " + url + "（" + reason + "）");
  }
  return std::nullopt;
}

std::optional<FetchResult> fetch_page(std::string_view url, double timeout_seconds, const FetchLimit& limit,
                                      const std::function<void(int form)>& on_attempt) {
  const std::array<std::string, 4> forms = access_forms(url, source_settings());
  for (std::size_t i = 0; i < forms.size() && !limit.over(); ++i) {
    if (on_attempt) on_attempt(static_cast<int>(i + 1));
    std::optional<std::string> body = http_get(forms[i], timeout_seconds, limit);
    // The raw body is measured in bytes, before page_text: 500 bytes move on to the next form, 501
    // are accepted. A FetchError from http_get is not caught here and ends the loop for all
    // remaining forms.
    if (body && body->size() > MIN_ANSWER_CHARS) {
      return FetchResult{page_text(*body), static_cast<int>(i + 1)};
    }
  }
  return std::nullopt;
}

}  // namespace trevna::wacc
