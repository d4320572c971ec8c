// Steps several end-to-end scripts share on an open page.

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
