// A double click is one request, in the real window: the second click neither opens the gateway's
// page again nor goes through a dialog that the first click closed, to the control the dialog
// covered or to the screen its confirmation leads to.
import assert from "node:assert/strict";
import { test } from "node:test";
import { waitForInterface } from "./support/app.mjs";
import { openWithVelmarin, sandboxWithVelmarin } from "./support/fake_velmarin.mjs";
import { setFakeBehaviour } from "./support/fake_velmarin_state.mjs";
import { useDisplay } from "./support/fixture.mjs";
import { clickLabelled, waitForRoute } from "./support/page.mjs";

const display = useDisplay();

/** From now on, notes every route the page moves to (the router writes it into the history). */
const recordRoutes = (session) =>
  session.execute(`
    window.__routes = [];
    for (const method of ["pushState", "replaceState"]) {
      const original = history[method].bind(history);
      history[method] = (state, title, url) => {
        window.__routes.push(new URL(url, location.href).pathname);
        return original(state, title, url);
      };
    }
  `);
const routes = (session) => session.execute("return window.__routes");

/** Waits as long again as a double click may take, by a timer of the page. */
const pastADoubleClick = (session) =>
  session.executeAsync("const done = arguments[0]; setTimeout(() => done(location.pathname), 1500);");

/** Scrolls the dashboard beneath the open dialog until the button labelled `label` lies under its confirm button. */
const scrollUnderConfirm = (session, label) =>
  session.execute(
    `const centre = (element) => { const box = element.getBoundingClientRect(); return box.top + box.height / 2; };
     const target = [...document.querySelectorAll(".dashboard-scroll .dashboard-btn")].find((b) => b.textContent === arguments[0]);
     const confirm = document.querySelector(".dashboard-confirm-actions .dashboard-btn-danger");
     document.querySelector(".dashboard-scroll").scrollTop += centre(target) - centre(confirm);`,
    label,
  );

/**
 * The labels of the buttons that lie, in the page beneath the dialog, under the centre of the
 * dialog's confirm button: where a click that went through the closed dialog would land.
 */
const underConfirm = (session) =>
  session.execute(`
    const confirm = document.querySelector(".dashboard-confirm-actions .dashboard-btn-danger");
    const box = confirm.getBoundingClientRect();
    return document
      .elementsFromPoint(box.left + box.width / 2, box.top + box.height / 2)
      .filter((element) => element.tagName === "BUTTON" && !element.closest(".dashboard-confirm-overlay"))
      .map((element) => element.textContent);
  `);

test("a double click opens the web interface once and goes no further than a dialog's button", async (t) => {
  const { box, port } = await sandboxWithVelmarin();
  // The uninstall takes its time, as a real one does, so the page beneath stays up meanwhile.
  await setFakeBehaviour(box, { "gateway stop": { delayMs: 2000, stdout: "Gateway stopped.\n" } });
  const { session } = await openWithVelmarin(t, display, box);
  await waitForInterface(session);
  await waitForRoute(session, "/dashboard");
  // Once the status read has settled: until then the banner above the button changes height,
  // and a click aimed at the button meanwhile lands beside it.
  await session.waitFor(
    async () => ((await session.execute(`return document.querySelector(".dashboard-stopped-banner") !== null`)) ? true : undefined),
    { what: "the gateway shown stopped", timeoutMs: 60000 },
  );
  await clickLabelled(session, ".dashboard-btn-primary", "启动网关");
  await session.waitForText(".dashboard-btn-primary", "打开 WebUI", { timeoutMs: 60000 });
  const address = (await box.openedUrls())[0];
  assert.ok(address.startsWith(`http://127.0.0.1:${port}/`), address);

  await t.test("Open WebUI", async () => {
    await session.execute(`document.querySelector(".dashboard-btn-primary").scrollIntoView({ block: "center" })`);
    await session.doubleClick(await session.findElement(".dashboard-btn-primary"));
    await session.waitFor(async () => ((await box.openedUrls()).length >= 2 ? true : undefined), { what: "the page to open" });
    await pastADoubleClick(session);
    assert.deepEqual(await box.openedUrls(), [address, address]);
  });

  await t.test("the reinstall's confirmation", async () => {
    await recordRoutes(session);
    await clickLabelled(session, ".dashboard-actions .dashboard-btn-danger", "重新安装");
    await session.waitForText(".dashboard-confirm-text", "确定要重新安装吗？这将清除当前安装");
    await session.doubleClick(await session.findElement(".dashboard-confirm-actions .dashboard-btn-danger"));
    assert.equal(await pastADoubleClick(session), "/");
    // Whatever lies on the welcome screen under the dialog's button is not pressed.
    assert.deepEqual(await routes(session), ["/"]);
    await session.execute(`history.replaceState({}, "", "/dashboard"); dispatchEvent(new PopStateEvent("popstate"));`);
  });

  await t.test("the uninstall's confirmation", async () => {
    await session.waitForText(".dashboard-title", "Velmarin 控制面板");
    await recordRoutes(session);
    await clickLabelled(session, ".dashboard-actions .dashboard-btn-danger", "卸载");
    await session.waitForText(".dashboard-confirm-text", "请选择要卸载的组件（勾选后操作不可撤销）：");
    // Where the user who scrolled down to Uninstall meets it.
    await scrollUnderConfirm(session, "重新配置 API");
    assert.deepEqual(await underConfirm(session), ["重新配置 API"]);
    await session.doubleClick(await session.findElement(".dashboard-confirm-actions .dashboard-btn-danger"));
    assert.equal(await pastADoubleClick(session), "/dashboard");
    assert.deepEqual(await routes(session), []);
    const uninstalling = await session.execute(
      `return [...document.querySelectorAll(".dashboard-btn:disabled")].map((button) => button.textContent)`,
    );
    assert.ok(uninstalling.includes("正在卸载..."), JSON.stringify(uninstalling));
  });
});
