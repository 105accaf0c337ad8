/*
 * Builds the JavaScript through which page and host talk, by filling templates with JSON literals.
 * A call from the page becomes a document event whose text is a channel name, a line break and
 * JSON; the bridge script splits it at the first line break, adds the key and origin, and posts it
 * to a message handler. Answers come back as small scripts that the host runs in the page:
 * reply_script settles one call, event_script feeds the listeners. Both templates must be filled
 * with the same origin and bridge event name, or messages are dropped without an error.
 */
#include "shell/init_script.h"

#include "base/settings.h"
#include "main/asset_server.h"
#include "main/dispatcher.h"
#include "online/service_url.h"
#include "online/update/builtin_updater.h"

#include <nlohmann/json.hpp>

namespace kestrium::shell {
namespace {

// The page's own world gets the host object but neither the message handlers
// nor the key: those live in the bridge world below, which only scripts of the
// host run in. A frame of another origin therefore has no handler to post to,
// and every message names the origin of the frame that sent it.
//
// Placeholders: @NAME@, @IDENTIFIER@, @TARGET@, @ARCH@, @SERVICE@, @GEOCODER@, @ORIGIN@, @BRIDGE@, @START@,
// @DOWNLOAD_EVENT@, @OUTCOME_EVENT@ (JSON literals).
constexpr std::string_view kPageTemplate = R"JS((() => {
  'use strict';
  if (window.location.protocol + '//' + window.location.host !== @ORIGIN@ || Object.prototype.hasOwnProperty.call(window, '__KESTRIUM__')) return;
  // Captured before any page script can replace them.
  const dispatchOn = EventTarget.prototype.dispatchEvent;
  const CustomEventOf = window.CustomEvent;
  const post = (channel, text) => {
    dispatchOn.call(document, new CustomEventOf(@BRIDGE@, { detail: channel + '\n' + text }));
  };
  // Map values travel as plain objects.
  const replacer = (_k, v) => (v instanceof Map ? Object.fromEntries(v) : v);
  const randomId = () => crypto.getRandomValues(new Uint32Array(1))[0];

  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      const callback = randomId();
      let error = randomId();
      while (error === callback) error = randomId();
      const settle = (fn) => (value) => {
        delete window['_' + callback];
        delete window['_' + error];
        fn(value);
      };
      Object.defineProperty(window, '_' + callback, { value: settle(resolve), configurable: true });
      Object.defineProperty(window, '_' + error, { value: settle(reject), configurable: true });
      try {
        post('call', JSON.stringify(Object.assign({}, args || {}, { cmd, callback, error }), replacer));
      } catch (e) {
        settle(reject)(String(e && e.message ? e.message : e));
      }
    });
  }

  const listeners = new Map();  // event -> Map(id -> handler)
  let nextListener = 1;
  function deliver(event, payload) {
    const forEvent = listeners.get(event);
    if (!forEvent) return;
    for (const [id, handler] of [...forEvent]) {
      try { handler({ event, id, payload }); } catch (e) { console.error(e); }
    }
  }
  function unlisten(event, id) {
    const forEvent = listeners.get(event);
    if (forEvent) forEvent.delete(id);
  }
  function listen(event, handler) {
    const id = nextListener++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    return Promise.resolve(() => unlisten(event, id));
  }
  function once(event, handler) {
    const id = nextListener++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, (e) => { unlisten(event, id); handler(e); });
    return Promise.resolve(() => unlisten(event, id));
  }
  function emit(event, payload) {
    const message = { event: String(event), payload: payload === undefined ? null : payload };
    try {
      post('event', JSON.stringify(message, replacer));
    } catch (e) {
      return Promise.reject(String(e && e.message ? e.message : e));
    }
    deliver(message.event, message.payload);
    return Promise.resolve();
  }
  Object.defineProperty(window, '__KESTRIUM_DELIVER__', { value: deliver });

  // Every download goes through this one queue: WebKit keeps only one of
  // several downloads started close together (each new one cancels the
  // pending one), so the next starts only once the host has said where the
  // previous one went or that it failed. Blob URLs stay valid until then.
  const clickAnchor = HTMLAnchorElement.prototype.click;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const revoke = URL.revokeObjectURL.bind(URL);
  const held = new Map();
  const revokeLater = new Set();
  const downloads = [];
  let current = null;
  const DOWNLOAD_WAIT_MS = 60000;
  function release(href) {
    const n = (held.get(href) || 1) - 1;
    if (n > 0) { held.set(href, n); return; }
    held.delete(href);
    if (revokeLater.delete(href)) setTimeout(() => revoke(href), 1000);
  }
  // The host may not have learnt the name of a download that failed early.
  function finish(answer) {
    const done = current;
    if (!done) return;
    current = null;
    clearTimeout(done.timer);
    release(done.href);
    const outcome = Object.assign({}, answer, answer.ok ? {} : { name: done.name });
    if (!outcome.ok && !outcome.error) outcome.error = 'the file could not be written';
    deliver(@OUTCOME_EVENT@, outcome);
    done.settle(outcome);
    sendNext();
  }
  function sendNext() {
    if (current) return;
    const next = downloads.shift();
    if (!next) return;
    current = next;
    next.timer = setTimeout(() => {
      finish({ uri: next.href, ok: false, name: next.name, error: 'the window did not start saving it' });
    }, DOWNLOAD_WAIT_MS);
    const a = document.createElement('a');
    a.href = next.href;
    a.download = next.name;
    clickAnchor.call(a);
  }
  // A long data: URL may come back shortened; its head names it well enough.
  const sameUri = (a, b) => a === b || (/^data:/i.test(a) && /^data:/i.test(b) && a.slice(0, 96) === b.slice(0, 96));
  listen(@DOWNLOAD_EVENT@, (e) => {
    if (current && e.payload && typeof e.payload.uri === 'string' && sameUri(e.payload.uri, current.href)) finish(e.payload);
  });
  // The name is made file-safe before it is queued, as the host would save
  // it: its last path part, no control characters (a line break made WebKit
  // load the file as the window's document), no leading dots or blanks, and
  // a bounded length that keeps a short extension.
  function safeName(name) {
    let n = String(name == null ? '' : name);
    n = n.slice(Math.max(n.lastIndexOf('/'), n.lastIndexOf('\\')) + 1);
    n = n.replace(/[\u0000-\u001f\u007f]/g, '').replace(/^[. ]+/, '').replace(/ +$/, '');
    if (n.length > 150) {
      const dot = n.lastIndexOf('.');
      const ext = dot > 0 && n.length - dot <= 16 ? n.slice(dot) : '';
      n = Array.from(n.slice(0, n.length - ext.length)).slice(0, 150 - ext.length).join('') + ext;
    }
    return n || 'download';
  }
  function queueDownload(href, name) {
    return new Promise((settle) => {
      held.set(href, (held.get(href) || 0) + 1);
      downloads.push({ href, name: safeName(name), settle });
      sendNext();
    });
  }
  function queuedAnchor(anchor) {
    if (!anchor.hasAttribute('download') || !/^(blob|data):/i.test(anchor.href)) return false;
    void queueDownload(anchor.href, anchor.getAttribute('download'));
    return true;
  }
  HTMLAnchorElement.prototype.click = function () {
    if (!queuedAnchor(this)) clickAnchor.call(this);
  };
  HTMLAnchorElement.prototype.dispatchEvent = function (event) {
    if (event && event.type === 'click' && queuedAnchor(this)) return true;
    return dispatch.call(this, event);
  };
  URL.revokeObjectURL = function (url) {
    if (held.has(String(url))) revokeLater.add(String(url));
    else revoke(url);
  };

  const notEnabled = (service) => new Proxy({}, {
    get: (_t, method) => typeof method === 'string' && method !== 'then'
      ? () => Promise.reject(service + '.' + method + ' is not enabled')
      : undefined,
  });
  const api = {
    invoke,
    event: Object.freeze({ listen, once, unlisten, emit }),
    // Saves a blob: or data: URL under `name` in the download folder; resolves
    // with { ok, name, folder, path } or { ok: false, name, error }.
    download: (href, name) => queueDownload(String(href), name),
    app: Object.freeze({
      getName: () => Promise.resolve(@NAME@),
      getVersion: () => invoke('get_app_version', {}),
      identifier: @IDENTIFIER@,
      // The platform the update service is asked for (the page's own update check).
      target: @TARGET@,
      arch: @ARCH@,
      // The maker's web service the host talks to; the page uses the same one.
      serviceBaseUrl: @SERVICE@,
      // The geocoder of the place search ("" turns it off); the page policy allows it.
      geocoderUrl: @GEOCODER@,
      // Why this document was loaded: "start" (first page of the launch),
      // "crash" (the page's process had stopped) or "reload".
      startReason: @START@,
    }),
  };
  for (const service of ['shell', 'window', 'notification', 'dialog', 'fs', 'http', 'process', 'os', 'path',
                         'clipboard', 'globalShortcut', 'cli']) {
    api[service] = notEnabled(service);
  }
  Object.defineProperty(window, '__KESTRIUM__', { value: Object.freeze(api), enumerable: true });
})();
)JS";

// The bridge world: the message handlers exist only here. It adds this
// launch's key and the sending frame's origin to what the page posts.
// Placeholders: @ORIGIN@, @BRIDGE@, @CALL@, @EVENT@, @KEYMEMBER@, @KEY@, @ORIGINMEMBER@.
constexpr std::string_view kBridgeTemplate = R"JS((() => {
  'use strict';
  const origin = window.location.protocol + '//' + window.location.host;
  if (origin !== @ORIGIN@) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers[@CALL@] || !handlers[@EVENT@]) return;
  const channels = { call: handlers[@CALL@], event: handlers[@EVENT@] };
  const key = @KEY@;
  document.addEventListener(@BRIDGE@, (e) => {
    const detail = e.detail;
    if (typeof detail !== 'string') return;
    const cut = detail.indexOf('\n');
    const channel = channels[detail.slice(0, cut)];
    if (!channel || cut < 0) return;
    let message;
    try { message = JSON.parse(detail.slice(cut + 1)); } catch { return; }
    if (!message || typeof message !== 'object' || Array.isArray(message)) return;
    message[@KEYMEMBER@] = key;
    message[@ORIGINMEMBER@] = origin;
    channel.postMessage(JSON.stringify(message));
  });
})();
)JS";

// Replaces each occurrence in place and goes on searching behind the inserted value, so a value
// that contains its own token is not expanded again and can't keep the loop running. A token that
// is absent leaves the text as it was.
void replace_all(std::string& text, std::string_view token, const std::string& value) {
    for (auto pos = text.find(token); pos != std::string::npos; pos = text.find(token, pos + value.size())) {
        text.replace(pos, token.size(), value);
    }
}

// Gives a complete literal with its quotes, which is why the templates have none around their
// tokens: a"b becomes "a\"b". Text outside ASCII is kept as it is, and bytes that are not valid
// UTF-8 become the replacement character; with the library's default handler they would throw and
// no script would be built.
std::string js_string(std::string_view s) {
    return nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string geocoder_address(std::string_view policy_hosts) {
    const auto start = policy_hosts.find_first_not_of(" \t");
    if (start == std::string_view::npos) return "";
    const auto end = policy_hosts.find_first_of(" \t", start);
    std::string_view first = policy_hosts.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // A wildcard can't be requested as an address, and a bare host name lacks the scheme the page
    // would need. A usable address later in the list does not make up for a first entry refused
    // here.
    if (first.find('*') != std::string_view::npos || first.find("://") == std::string_view::npos) return "";
    return std::string(first);
}

// Every token of the page template needs a line here: one left in place is a syntax error, and
// then the whole script fails to run and the page has no host object. The script itself does
// nothing in a document of another origin or where the host object already exists. Settings are
// read at each call, so a script built earlier keeps the geocoder it was built with.
std::string init_script(std::string_view product_name, std::string_view identifier, std::string_view start_reason) {
    std::string s(kPageTemplate);
    replace_all(s, "@NAME@", js_string(product_name));
    replace_all(s, "@IDENTIFIER@", js_string(identifier));
    replace_all(s, "@TARGET@", js_string(update::build_target()));
    replace_all(s, "@ARCH@", js_string(update::build_arch()));
    replace_all(s, "@SERVICE@", js_string(online::remote_api_base_url()));
    replace_all(s, "@GEOCODER@", js_string(geocoder_address(settings().policy_hosts.geocoder)));
    replace_all(s, "@ORIGIN@", js_string(kAppOrigin));
    // The page sends on this event and the bridge listens for it, so bridge_script has to insert
    // the same name. The event's detail is plain text, and the bridge ignores a detail of another
    // type.
    replace_all(s, "@BRIDGE@", js_string(kBridgeEvent));
    replace_all(s, "@START@", js_string(start_reason));
    // A host event of this name ends the current download when its uri equals the queued address,
    // or when both are data: URLs with the same first 96 characters. Other uris are ignored. If no
    // match comes within 60000 ms, the page's timer reports the download as failed and starts the
    // next one. An address queued twice is held with a count of 2, so revoking it waits until both
    // downloads have ended.
    replace_all(s, "@DOWNLOAD_EVENT@", js_string(kDownloadFinishedEvent));
    // Delivered straight to the page's own listeners, not posted to the host. It goes out before
    // the download's promise is settled and before the next download starts. A failed outcome
    // carries the name the page queued, and a general error text if the host gave none.
    replace_all(s, "@OUTCOME_EVENT@", js_string(kDownloadOutcomeEvent));
    return s;
}

// The result contains the invoke key in clear text, so it belongs in the bridge world alone; page
// scripts could read the key if it ran in theirs.
std::string bridge_script(std::string_view invoke_key) {
    std::string s(kBridgeTemplate);
    // The closing @ is part of each token, so @KEY@ does not match inside @KEYMEMBER@, nor
    // @ORIGIN@ inside @ORIGINMEMBER@. The bridge sets both members after parsing the page's JSON,
    // which overwrites members of the same name that the page had put there.
    replace_all(s, "@KEYMEMBER@", js_string(kInvokeKeyMember));
    replace_all(s, "@ORIGINMEMBER@", js_string(kFrameOriginMember));
    replace_all(s, "@KEY@", js_string(invoke_key));
    replace_all(s, "@ORIGIN@", js_string(kAppOrigin));
    replace_all(s, "@BRIDGE@", js_string(kBridgeEvent));
    // The bridge looks up both handlers once, when it starts, and gives up if either is missing.
    // They therefore have to be registered in its world before the script runs; otherwise calls
    // from the page stay unanswered.
    replace_all(s, "@CALL@", js_string(kCallHandler));
    replace_all(s, "@EVENT@", js_string(kEventHandler));
    return s;
}

// The page picks a random 32-bit number for success and another for failure, and defines
// window._<number> for each, so the id passed here selects the outcome. With id 7 and the argument
// {"a":1} the script calls window._7({"a":1}). The first reply removes both functions, so a second
// one for the same call does nothing. The argument is inserted unquoted and must already be valid
// JSON.
std::string reply_script(std::uint32_t function_id, std::string_view json_argument) {
    std::string fn = "window._" + std::to_string(function_id);
    // A page reloaded meanwhile has no reply function: the reply is lost.
    return "(() => { const f = " + fn + "; if (typeof f === 'function') f(" + std::string(json_argument) + "); })();";
}

// Both arguments are pasted in as source text, so the event name must come as a JSON string with
// its quotes. In a document where the page script has not run, the type check turns the event into
// nothing. Otherwise the page calls the listeners registered under exactly this name, working on a
// copy of the list so that a handler may remove itself; one that throws is logged and the rest
// still run.
std::string event_script(std::string_view event_json, std::string_view payload_json) {
    return "(() => { const d = window.__KESTRIUM_DELIVER__; if (typeof d === 'function') d(" +
           std::string(event_json) + ", " + std::string(payload_json) + "); })();";
}

}  // namespace kestrium::shell
