// Development builds only: a script the smoke tests inject into the page
// (QUORVEL_SHELL_PROBE=1). It reports, through the bridge's "probe"
// messages, that the page painted, that a command was answered (and an
// unknown one refused with the back end's text), that the
// content-security policy refused eval, that the page's icon loaded, and
// each event the page receives.
// It reports names only, never payloads.
#pragma once

namespace quorvel::shell {

inline constexpr const char* kProbeScript = R"JS(
(function () {
  const handler = window.webkit.messageHandlers.quorvel;
  const probe = (text) => handler.postMessage(JSON.stringify({ kind: "probe", text: text }));
  requestAnimationFrame(() => requestAnimationFrame(() => probe("painted")));
  const contentShown = () => {
    const root = document.getElementById("root");
    if (root && root.innerText.trim().length > 0) probe("page content shown");
    else setTimeout(contentShown, 50);
  };
  contentShown();
  handler.postMessage(JSON.stringify({ kind: "invoke", command: "get_app_status", args: {} })).then((raw) => {
    const reply = JSON.parse(raw);
    probe("ok" in reply ? "command answered" : "command failed");
  });
  // Ends in half a surrogate pair, as a text cut inside an emoji does.
  const sample = "Patient: Jan Peeters, geboren 12/03/1950, jan.peeters@example.be \uD83D";
  handler.postMessage(JSON.stringify({ kind: "invoke", command: "scrub_text", args: { req: { text: sample } } })).then((raw) => {
    probe("ok" in JSON.parse(raw) ? "session scrubbed" : "scrub failed");
  });
  handler.postMessage(JSON.stringify({ kind: "invoke", command: "no_such_command", args: {} })).then((raw) => {
    const reply = JSON.parse(raw);
    probe(reply.error === "Command no_such_command not found" ? "unknown command refused" : "unknown command misanswered");
  });
  handler.postMessage(JSON.stringify({ kind: "invoke", command: "list_ocr_languages", args: {} })).then((raw) => {
    probe("ok" in JSON.parse(raw) ? "ocr languages listed" : "ocr languages failed");
  });
  const icon = document.querySelector('link[rel="icon"]');
  if (icon) {
    const image = new Image();
    image.onload = () => probe("icon loaded");
    image.onerror = () => probe("icon failed");
    image.src = icon.href;
  } else {
    probe("no icon declared");
  }
  try { eval("1"); probe("csp not enforced"); } catch (e) { probe("csp enforced"); }
  // Wrap whatever host object the page installs, now or later.
  const wrap = (host) => {
    if (!host || host.__probed) return host;
    const emit = host.emit;
    host.emit = (name, payload) => { probe("event " + name); return emit.call(host, name, payload); };
    host.__probed = true;
    probe("events hooked");
    return host;
  };
  let current = wrap(window.__quorvelHost);
  Object.defineProperty(window, "__quorvelHost", {
    configurable: true,
    get: () => current,
    set: (host) => { current = wrap(host); },
  });
})();
)JS";

}  // namespace quorvel::shell
