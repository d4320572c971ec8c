// Steps several end-to-end scripts share on an open page.
import { Skip } from "./checks.mjs";

const UNAVAILABLE = /not available in this build/;

/** Finishes the first-run wizard with its defaults and waits for the main view. */
export async function finishWizard(page) {
  await page.getByTestId("wizard").waitFor();
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByRole("button", { name: "Finish setup" }).click();
  await page.getByTestId("main-layout").waitFor();
}

/** Drives the back end from the page's origin, as a second page would (test set-up only). */
export function backendCall(page, command, args) {
  return page.evaluate(
    ([command, args]) =>
      new Promise((resolve, reject) => {
        // The page's own socket address, with the run's key from its URL.
        const key = new URLSearchParams(location.hash.slice(1)).get("key") ?? "";
        const ws = new WebSocket(`${location.origin.replace(/^http/, "ws")}/ipc?key=${encodeURIComponent(key)}`);
        ws.onopen = () => ws.send(JSON.stringify({ id: 1, command, args }));
        ws.onmessage = (e) => {
          const m = JSON.parse(e.data);
          if (m.id !== 1) return;
          ws.close();
          if ("error" in m) reject(new Error(m.error));
          else resolve(m.ok);
        };
        ws.onerror = () => reject(new Error("socket failed"));
      }),
    [command, args],
  );
}

/** The error strip's text, without its Dismiss button. */
export async function errorText(page) {
  return ((await page.getByTestId("error").textContent()) ?? "").replace(/Dismiss$/, "");
}

/**
 * Waits for `target` or the error strip. An error that says this build lacks
 * the feature skips the check; any other fails it as `failure: <error>`.
 */
export async function waitOrSkip(page, target, failure, timeout) {
  await target.or(page.getByTestId("error")).waitFor(timeout === undefined ? {} : { timeout });
  if (await target.isVisible()) return;
  const text = await errorText(page);
  if (UNAVAILABLE.test(text)) throw new Skip(text);
  throw new Error(`${failure}: ${text}`);
}

/** Ends the session and waits for the empty input view. */
export async function wipeSession(page) {
  await page.getByRole("button", { name: "Wipe Session" }).click();
  await page.getByRole("button", { name: "Scrub Text", exact: true }).waitFor();
}

/**
 * Saves the session's text as a PDF at `path` through the back end's own
 * clean-PDF save, then wipes the session: a PDF source for the checks that drop one.
 */
export async function saveSafePdfAndWipe(page, server, path) {
  server.send({ dialog: "save", answer: path });
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await page.getByRole("menuitem", { name: "Save Safe PDF (.pdf)" }).click();
  await page.getByTestId("toast").filter({ hasText: "Saved safe PDF file" }).waitFor();
  await wipeSession(page);
}

/** Drops the PDF at `path` on the page and waits until its session shows `name`. */
export async function dropPdf(page, server, path, name) {
  server.send({ drop: [path] });
  const named = page.getByTestId("source-name").filter({ hasText: name });
  await waitOrSkip(page, named, "the PDF was not scrubbed", 120_000);
}

/** Exports the redacted file to `path` and returns the leak-audit badge once it shows. */
export async function exportRedacted(page, server, path, { failure = "export failed", timeout } = {}) {
  server.send({ dialog: "save", answer: path });
  await page.getByRole("button", { name: "Export Redacted File" }).click();
  const badge = page.getByTestId("leak-audit-badge");
  await waitOrSkip(page, badge, failure, timeout);
  return badge;
}
