#include "shell/window.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>
#include <system_error>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_parse.h"
#include "shell/call_runner.h"
#include "shell/gtk_dialogs.h"
#include "shell/main_thread.h"
#include "shell/window_state.h"

namespace trevna::shell {

namespace {

// Injected before any script of the page. Replies arrive through
// window.__trevnaReply(id, ok, value, detail); an id without a waiting call is
// ignored (the page was reloaded meanwhile). A failure rejects with an Error
// of the message's text whose code and args are the message's.
constexpr std::string_view kPageBridge = R"JS((() => {
  const channel = window.webkit.messageHandlers.trevna;
  const pending = new Map();
  let last = 0;
  const call = (op, ...args) => new Promise((resolve, reject) => {
    const id = ++last;
    let message;
    try {
      message = JSON.stringify({ id, op: String(op), args });
    } catch (error) {
      reject(error);
      return;
    }
    pending.set(id, { resolve, reject });
    try {
      channel.postMessage(message);
    } catch (error) {
      pending.delete(id);
      reject(error);
    }
  });
  Object.defineProperty(window, '__trevnaReply', {
    value: (id, ok, value, detail) => {
      const waiting = pending.get(id);
      if (!waiting) return;
      pending.delete(id);
      if (ok) {
        waiting.resolve(value);
        return;
      }
      const error = new Error(value);
      if (detail) Object.assign(error, { code: detail.code, args: detail.args });
      waiting.reject(error);
    },
  });
  Object.defineProperty(window, 'trevna', { value: Object.freeze({ call }), enumerable: true });
})();)JS";

// Run when the user closes the window; the page saves what it must keep.
constexpr std::string_view kBeforeClose =
    "if (typeof window.trevnaBeforeClose === 'function') await window.trevnaBeforeClose(); return true;";

// Gives an empty string while there is no body or no data-state yet, which on_probe takes as "not
// decided" and leaves to the next tick.
constexpr std::string_view kSmokeProbe = "document.body ? (document.body.dataset.state || '') : ''";

// Calls still running when the window closes get this long to finish (an
// autosave, an export); after that the process ends without waiting further.
constexpr auto kCloseGrace = std::chrono::seconds(10);

// Everything one window needs, used on the main thread except for `bridge.call`, which the
// runner's tasks use. `state` is a separate shared object so that the dialogs can watch the window
// without holding the Shell.
struct Shell {
  Bridge bridge;
  WindowOptions options;
  std::filesystem::path root;  // canonical folder of the page
  std::shared_ptr<WindowState> state = std::make_shared<WindowState>();
  WebKitWebView* view = nullptr;  // main thread only; null once the window is gone
  GMainLoop* loop = nullptr;
  CallRunner runner;
  int status = 0;
  // Set once the page's hook has been started; later close requests are swallowed while its answer
  // is awaited.
  bool asked_before_close = false;
  // Set by the first of hook answer and timeout, so that the second one does nothing.
  bool close_confirmed = false;
  // Smoke run
  bool finishing = false;
  // True while a probe is in flight, which keeps slow answers from piling up behind the timer.
  bool probing = false;
  // Monotonic time in microseconds, so a change of the system clock does not affect the time
  // limit.
  gint64 started = 0;
};

bool inside_root(const Shell& shell, const char* uri) {
  std::string_view text = uri;
  if (text == "about:blank") return true;
  if (text.rfind("file://", 0) != 0) return false;
  // Cut before percent-decoding: an escaped "%3F" in a file name is still part of the name here,
  // while a bare "?" starts the query.
  const std::string without_fragment(text.substr(0, text.find_first_of("?#")));
  gchar* file = g_filename_from_uri(without_fragment.c_str(), nullptr, nullptr);
  if (file == nullptr) return false;
  std::error_code error;
  const auto path = std::filesystem::weakly_canonical(file, error);
  g_free(file);
  if (error) return false;
  // This compares text only and does not look at the disk, so both sides must already be
  // canonical; run_window takes `root` from a canonical page path for that reason.
  const auto relative = path.lexically_relative(shell.root);
  // Compares the whole first component, so a file named "..notes" inside the folder is not
  // mistaken for a step upwards.
  return !relative.empty() && *relative.begin() != "..";
}

// Without `done` the result is dropped. With it, `data` belongs to the callback, which must free
// it.
void evaluate(WebKitWebView* view, const std::string& script, GAsyncReadyCallback done = nullptr,
              gpointer data = nullptr) {
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, done, data);
}

void deliver(const Shell& shell, const std::string& id, const CallOutcome& outcome) {
  if (shell.state->closed || shell.view == nullptr) return;
  const std::string value = outcome.ok()
                                ? "true," + outcome.text
                                : "false," + base::dump_json(Json(outcome.text)) + "," +
                                      base::dump_json(Json{{"code", outcome.code}, {"args", outcome.args}});
  evaluate(shell.view, "window.__trevnaReply(" + id + "," + value + ")");
}

// The id of a message the page posted as a value instead of text, when it has a numeric one.
std::string id_of_value(JSCValue* value) {
  if (!jsc_value_is_object(value)) return "null";
  JSCValue* id = jsc_value_object_get_property(value, "id");
  std::string text = "null";
  if (jsc_value_is_number(id)) {
    const double number = jsc_value_to_double(id);
    if (std::isfinite(number)) text = base::dump_json(Json(number));
  }
  g_object_unref(id);
  return text;
}

// Every message gets an answer: the call's reply, or the reason it cannot be
// taken (too large, not JSON, beyond the parse's bounds, no operation). A
// message without an id is answered with the id null, which no call waits for.
void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto& shell_ptr = *static_cast<std::shared_ptr<Shell>*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  BridgeRequest request;
  if (jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    request = read_bridge_message(text != nullptr ? std::string_view(text) : std::string_view());
    g_free(text);
  } else {
    request.id = id_of_value(value);
    request.refusal = outcome_of(CallOutcome::Status::refused, schema::msg::kRequestBadJson);
  }
  if (request.refusal) return deliver(*shell_ptr, request.id, *request.refusal);
  try {
    shell_ptr->runner.submit([shell = shell_ptr, id = request.id, name = std::move(request.op),
                              arguments = std::move(request.args)] {
      CallOutcome outcome = run_call(shell->bridge.call, name, arguments);
      post_to_main([shell, id, outcome = std::move(outcome)] { deliver(*shell, id, outcome); });
    });
  } catch (const std::exception& e) {
    // No thread for the call (the system's limit): the caller hears why.
    deliver(*shell_ptr, request.id,
            {CallOutcome::Status::failed, e.what(), std::string(schema::msg::kInternalError.code),
             Json{{"reason", e.what()}}});
  }
}

// Returning FALSE leaves the decision to WebKit, which goes on loading; TRUE means it was settled
// here. Requests for a new window skip the navigation branch and reach the ignore call, so the
// page cannot open a second view.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  const auto& shell = **static_cast<std::shared_ptr<Shell>*>(data);
  // The navigation behind a response was already checked as an action.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    // The bridge belongs to our page only: no other page may be shown with it.
    if (inside_root(shell, webkit_uri_request_get_uri(request))) return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Destroying the widget directly emits no delete-event, so the page's hook is not asked.
// on_destroy sets the pointer to null, which makes a repeated call harmless.
void close_window(Shell& shell) {
  if (shell.state->window != nullptr) gtk_widget_destroy(GTK_WIDGET(shell.state->window));
}

// The page's close hook has answered (or failed, or taken too long): close.
void confirm_close(Shell& shell) {
  if (shell.close_confirmed) return;
  shell.close_confirmed = true;
  close_window(shell);
}

// Takes over the holder allocated in on_delete. The value itself does not matter: a hook that
// throws or rejects gives null here and the window closes all the same.
void on_before_close_done(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<std::shared_ptr<Shell>> holder(static_cast<std::shared_ptr<Shell>*>(data));
  if (JSCValue* value =
          webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr))
    g_object_unref(value);
  confirm_close(**holder);
}

// TRUE stops GTK from destroying the window, FALSE lets it go ahead. The first request starts the
// hook and returns TRUE, further clicks are ignored while it runs, and confirm_close finally
// destroys the window without coming back here.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  const auto& shell = *static_cast<std::shared_ptr<Shell>*>(data);
  if (shell->close_confirmed || shell->view == nullptr) return FALSE;
  if (shell->asked_before_close) return TRUE;
  shell->asked_before_close = true;
  // This WebKit call runs the text as the body of an async function, which is what allows `await`
  // in kBeforeClose, and completes only when the returned promise settles.
  webkit_web_view_call_async_javascript_function(
      shell->view, kBeforeClose.data(), static_cast<gssize>(kBeforeClose.size()), nullptr, nullptr, nullptr,
      nullptr, on_before_close_done, new std::shared_ptr<Shell>(shell));
  // A page that never answers does not keep the window open.
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(std::max(shell->options.before_close_seconds, 0)) * 1000,
      [](gpointer holder) {
        // The timer is not cancelled when the hook answers first; close_confirmed turns the late
        // call into a no-op. The delay is clamped at zero, so 5 gives 5000 ms and -3 fires on the
        // next loop turn. The holder is freed by the source's destroy function, not here.
        confirm_close(**static_cast<std::shared_ptr<Shell>*>(holder));
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Shell>(shell),
      [](gpointer holder) { delete static_cast<std::shared_ptr<Shell>*>(holder); });
  return TRUE;
}

// Last step of a smoke run with a screenshot. A failed capture or PNG write turns the status to 1
// even when the page itself was ready, and the window closes on every path, since otherwise the
// loop would not end.
void on_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<std::shared_ptr<Shell>> holder(static_cast<std::shared_ptr<Shell>*>(data));
  Shell& shell = **holder;
  GError* error = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (surface == nullptr) {
    std::cerr << "窗口截图失败：" << (error != nullptr ? error->message : "") << '\n';
    if (error != nullptr) g_error_free(error);
    shell.status = 1;
  } else {
    if (cairo_surface_write_to_png(surface, shell.options.screenshot.c_str()) != CAIRO_STATUS_SUCCESS) {
      std::cerr << "无法写入截图：" << shell.options.screenshot.string() << '\n';
      shell.status = 1;
    }
    cairo_surface_destroy(surface);
  }
  close_window(shell);
}

// Smoke run: records the outcome, takes the screenshot, closes the window.
void finish_smoke(const std::shared_ptr<Shell>& shell, int status, std::string_view message) {
  // Timeout, probe, load failure and a lost web process can each report; the first one fixes the
  // status and the message.
  if (shell->finishing) return;
  shell->finishing = true;
  shell->status = status;
  (status == 0 ? std::cout : std::cerr) << message << std::endl;
  if (shell->options.screenshot.empty() || shell->view == nullptr) return close_window(*shell);
  // The capture is asynchronous, so the window has to stay open until on_snapshot closes it.
  webkit_web_view_get_snapshot(shell->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                               nullptr, on_snapshot, new std::shared_ptr<Shell>(shell));
}

// Handles the answer to one probe. The flag is cleared before anything else, so that a failed
// evaluation, for example while the page is still loading, is simply repeated on a later tick.
void on_probe(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<std::shared_ptr<Shell>> holder(static_cast<std::shared_ptr<Shell>*>(data));
  const std::shared_ptr<Shell>& shell = *holder;
  shell->probing = false;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  if (value == nullptr) return;
  gchar* text = jsc_value_to_string(value);
  const std::string state = text != nullptr ? text : "";
  g_free(text);
  g_object_unref(value);
  if (state == "ready") finish_smoke(shell, 0, "SMOKE OK: 页面已完成首次计算 / first compute shown");
  if (state == "error") finish_smoke(shell, 1, "SMOKE FAILED: 页面报告错误 / the page reported an error");
}

// Polls until an outcome is known. The time limit is checked before the probe flag, so a probe
// that never returns cannot hold the run beyond smoke_seconds. Returning G_SOURCE_REMOVE also
// frees the timer's shared_ptr.
gboolean on_smoke_tick(gpointer data) {
  auto& shell = *static_cast<std::shared_ptr<Shell>*>(data);
  if (shell->finishing || shell->view == nullptr) return G_SOURCE_REMOVE;
  // The clock counts microseconds: a difference of 2500000 is 2.5 seconds.
  const double elapsed = static_cast<double>(g_get_monotonic_time() - shell->started) / 1e6;
  if (elapsed > shell->options.smoke_seconds) {
    finish_smoke(shell, 1, "SMOKE FAILED: 页面没有按时完成首次计算 / no computed result in time");
    return G_SOURCE_REMOVE;
  }
  if (!shell->probing) {
    shell->probing = true;
    evaluate(shell->view, std::string(kSmokeProbe), on_probe, new std::shared_ptr<Shell>(shell));
  }
  return G_SOURCE_CONTINUE;
}

// A smoke run counts a lost web process as a failure instead of reloading, so the crash shows in
// its status.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  auto& shell = *static_cast<std::shared_ptr<Shell>*>(data);
  if (shell->options.smoke)
    return finish_smoke(shell, 1, "SMOKE FAILED: 页面进程已退出 / the web process ended");
  webkit_web_view_reload(view);  // a crashed page comes back instead of staying blank
}

// Fails a smoke run at once instead of letting it wait for the time limit. FALSE keeps WebKit's
// own error handling in either mode.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto& shell = *static_cast<std::shared_ptr<Shell>*>(data);
  if (shell->options.smoke)
    finish_smoke(shell, 1, std::string("SMOKE FAILED: 无法载入页面 ") + uri + "：" + error->message);
  return FALSE;
}

// The page's window.print(): the GTK print dialog over the window, where the
// user picks a printer or "Print to File" (PDF). With `print_to` set the
// document goes straight to that PDF file instead, without a dialog.
gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  const auto& shell = **static_cast<std::shared_ptr<Shell>*>(data);
  // The leading + turns the lambda into a plain function pointer, which G_CALLBACK needs for its
  // cast.
  g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer) {
                     std::cerr << "打印失败 / printing failed: " << (error != nullptr ? error->message : "")
                               << '\n';
                   }),
                   nullptr);
  // The report is laid out for A4 landscape; WebKitGTK takes the page from
  // the page setup, not from the style sheet. The dialog lets the user change it.
  GtkPageSetup* page = gtk_page_setup_new();
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size(page, a4);
  gtk_paper_size_free(a4);
  gtk_page_setup_set_orientation(page, GTK_PAGE_ORIENTATION_LANDSCAPE);
  webkit_print_operation_set_page_setup(operation, page);
  g_object_unref(page);
  // Both branches return TRUE, which tells WebKit that printing was handled and keeps its default
  // dialog away.
  if (shell.options.print_to.empty()) {
    webkit_print_operation_run_dialog(operation, shell.state->window);
    return TRUE;
  }
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  // `print_to` should be absolute: for a relative path GLib returns null and no output URI is set.
  gchar* uri = g_filename_to_uri(shell.options.print_to.c_str(), nullptr, nullptr);
  if (uri != nullptr) gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  webkit_print_operation_print(operation);
  return TRUE;
}

// The one place where the window's pointers are cleared. The atomic `closed` is for readers on
// other threads, the null pointers for callbacks on this one; quitting the loop lets run_window go
// on.
void on_destroy(GtkWidget*, gpointer data) {
  auto& shell = *static_cast<std::shared_ptr<Shell>*>(data);
  shell->state->closed = true;
  shell->state->window = nullptr;
  shell->view = nullptr;
  g_main_loop_quit(shell->loop);
}

// Signal data that lives as long as the object it is connected to.
gpointer hold(GObject* owner, const std::shared_ptr<Shell>& shell) {
  auto* holder = new std::shared_ptr<Shell>(shell);
  // The weak reference fires when the owner is disposed and frees the holder then. Signals of one
  // object may share a holder, as those of the view do, but each object needs its own, because
  // their lifetimes differ.
  g_object_weak_ref(
      owner, [](gpointer data, GObject*) { delete static_cast<std::shared_ptr<Shell>*>(data); }, holder);
  return holder;
}

// The window's dialogs with every save answered by `folder` and the suggested
// name, as a person pressing Save in the chooser would.
class AnsweredSaves final : public app::Dialogs {
 public:
  AnsweredSaves(std::shared_ptr<app::Dialogs> dialogs, std::filesystem::path folder)
      : dialogs_(std::move(dialogs)), folder_(std::move(folder)) {}
  std::optional<std::filesystem::path> save_file(const std::filesystem::path&, const std::string& file_name,
                                                 const std::vector<app::FileFilter>&) override {
    return folder_ / std::filesystem::path(file_name).filename();
  }
  std::optional<std::filesystem::path> open_file(const std::filesystem::path& folder,
                                                 const std::vector<app::FileFilter>& filters) override {
    return dialogs_->open_file(folder, filters);
  }
  void destroy_window() override { dialogs_->destroy_window(); }
  void copy_picture(const std::string& png) override { dialogs_->copy_picture(png); }

 private:
  std::shared_ptr<app::Dialogs> dialogs_;
  std::filesystem::path folder_;
};

}  // namespace

int run_window(const Bridge& bridge, const WindowOptions& options) {
  if (!init_display()) {
    std::cerr << "无法打开窗口：没有可用的图形显示。请运行 trevna --serve，在浏览器中打开它显示的地址。"
                 " / No display: run trevna --serve and open the address it prints in a browser.\n";
    return 1;
  }
  std::error_code error;
  const auto page = std::filesystem::weakly_canonical(options.page, error);
  if (error || !std::filesystem::is_regular_file(page, error)) {
    std::cerr << "找不到页面文件：" << options.page.string() << '\n';
    return 1;
  }

  auto shell = std::make_shared<Shell>();
  shell->bridge = bridge;
  shell->options = options;
  shell->root = page.parent_path();
  shell->loop = g_main_loop_new(nullptr, FALSE);
  if (bridge.set_dialogs) {
    std::shared_ptr<app::Dialogs> dialogs = std::make_shared<GtkDialogs>(shell->state);
    if (!options.save_to.empty())
      dialogs = std::make_shared<AnsweredSaves>(std::move(dialogs), options.save_to);
    bridge.set_dialogs(std::move(dialogs));
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  shell->state->window = GTK_WINDOW(window);
  gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
  GdkGeometry limits{};
  limits.min_width = options.min_width;
  limits.min_height = options.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(std::string(kPageBridge).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-received::trevna", G_CALLBACK(on_message),
                   hold(G_OBJECT(content), shell));
  webkit_user_content_manager_register_script_message_handler(content, "trevna");

  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
  g_object_unref(content);  // the view holds it
  shell->view = view;
  GdkRGBA background{};
  if (gdk_rgba_parse(&background, options.background.c_str()))
    webkit_web_view_set_background_color(view, &background);
  // The page's ES modules load from file: URLs only with this setting; what
  // the view may show at all is limited to the page's folder (decide-policy).
  webkit_settings_set_allow_file_access_from_file_urls(webkit_web_view_get_settings(view), TRUE);
  gpointer view_data = hold(G_OBJECT(view), shell);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), view_data);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), view_data);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), view_data);
  g_signal_connect(view, "print", G_CALLBACK(on_print), view_data);
  gpointer window_data = hold(G_OBJECT(window), shell);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), window_data);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), window_data);

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gchar* uri = g_filename_to_uri(page.c_str(), nullptr, nullptr);
  webkit_web_view_load_uri(view, uri);
  g_free(uri);
  gtk_widget_show_all(window);

  if (options.smoke) {
    shell->started = g_get_monotonic_time();
    g_timeout_add_full(G_PRIORITY_DEFAULT, 250, on_smoke_tick, new std::shared_ptr<Shell>(shell),
                       [](gpointer data) { delete static_cast<std::shared_ptr<Shell>*>(data); });
  }

  g_main_loop_run(shell->loop);
  g_main_loop_unref(shell->loop);
  shell->loop = nullptr;

  const int status = shell->status;
  if (!shell->runner.wait_idle(kCloseGrace)) {
    // A call still running may use the bridge, which the caller is about to
    // destroy: end here instead.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace trevna::shell
