import { act, fireEvent, screen } from "@testing-library/react";
import { Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../store/appStore";
import { installFakeIpc } from "../testing/fakeIpc";
import { deferred, renderApp } from "../testing/renderApp";
import { ApiConfigScreen } from "./ApiConfigScreen";
import { PROVIDER_KEY_PAGES, PROVIDER_PRESETS } from "./providers";

const KEY = "sk-test-0123456789";

async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

type Handler = (cmd: string, args?: object) => unknown;
function answering(handler: Handler = () => null) {
  return installFakeIpc(handler);
}

const card = (id: string) => document.querySelector(`.apiconfig-provider[data-provider="${id}"]`) as HTMLElement;
const input = (id: string) => document.getElementById(`apiconfig-${id}`) as HTMLInputElement;
const type = (id: string, value: string) => fireEvent.change(input(id), { target: { value } });
const next = () => screen.getByRole("button", { name: "下一步" }) as HTMLButtonElement;
const calls = (fake: ReturnType<typeof answering>) => fake.ipc.invoke.mock.calls.map(([cmd, args]) => [cmd, args]);

beforeEach(() => {
  useAppStore.getState().resetAll();
  vi.stubGlobal("requestAnimationFrame", (fn: FrameRequestCallback) => setTimeout(() => fn(0), 0));
});
afterEach(() => vi.unstubAllGlobals());

describe("provider presets", () => {
  it("are nine, in order, with key pages for all but the custom one", () => {
    expect(PROVIDER_PRESETS.map((p) => [p.id, p.velmarinProvider, p.defaultModel, p.needsProxy, p.recommended])).toEqual([
      ["quorvane", "quorvane", "", false, true],
      ["zhipu", "zai", "glm-5", false, false],
      ["qwen", "bailian", "qwen3.5-plus", false, true],
      ["moonshot", "moonshot", "kimi-k2.5", false, false],
      ["deepseek", "deepseek", "deepseek-chat", false, false],
      ["wenxin", "qianfan", "ernie-4.5", false, false],
      ["openai", "openai", "gpt-4o", true, false],
      ["anthropic", "anthropic", "claude-sonnet-4-5", true, false],
      ["custom", "custom", "", false, false],
    ]);
    const paths = PROVIDER_PRESETS.map((p) => (p.baseUrl === "" ? "" : new URL(p.baseUrl).pathname));
    expect(paths).toEqual(["/v1", "/api/paas/v4", "/v1", "/v1", "/v1", "/rpc/2.0/ai_custom/v1", "/v1", "/v1", ""]);
    expect(Object.keys(PROVIDER_KEY_PAGES)).toEqual(PROVIDER_PRESETS.map((p) => p.id).filter((id) => id !== "custom"));
    const qwen = new URL(PROVIDER_KEY_PAGES.qwen);
    expect([qwen.pathname, qwen.search, qwen.hash]).toEqual(["/cn-beijing/", "?tab=model", "#/efm/coding_plan"]);
    for (const page of Object.values(PROVIDER_KEY_PAGES)) expect(page.startsWith("https://")).toBe(true);
  });
});

describe("ApiConfigScreen", () => {
  it("with no card chosen has no form and Next goes on without any call", async () => {
    const fake = answering();
    const { router } = renderApp(<ApiConfigScreen />, { path: "/api-config" });
    expect(document.querySelector(".apiconfig-form")).toBeNull();
    expect([next().disabled, next().classList.contains("btn-cta-glow")]).toEqual([false, true]);
    fireEvent.click(next());
    await settle();
    expect(router).toMatchObject({ path: "/completion", action: "PUSH" });
    expect(calls(fake)).toEqual([]);
  });

  it("with a card chosen and no key disables Next and the test, and Skip still works", async () => {
    const fake = answering();
    const { router } = renderApp(<ApiConfigScreen />, { path: "/api-config" });
    fireEvent.click(card("deepseek"));
    expect(card("deepseek")).toHaveClass("selected");
    expect(document.querySelector(".apiconfig-form h3")?.textContent).toBe("配置 DeepSeek");
    expect([next().disabled, next().classList.contains("btn-cta-glow")]).toEqual([true, false]);
    expect((document.querySelector(".apiconfig-test-btn") as HTMLButtonElement).disabled).toBe(true);
    expect(input("model").placeholder).toBe("deepseek-chat");
    fireEvent.click(screen.getByText("跳过，稍后配置"));
    expect(router.path).toBe("/completion");
    expect(calls(fake)).toEqual([]);
  });

  it.each([
    {
      label: "zhipu with its URL cleared sends the preset's endpoint",
      id: "zhipu",
      url: "",
      model: undefined,
      sent: { baseUrl: PROVIDER_PRESETS[1].baseUrl, model: "glm-5", provider: "zai" },
    },
    {
      label: "quorvane with an empty model sends the model empty",
      id: "quorvane",
      url: undefined,
      model: "",
      sent: { baseUrl: PROVIDER_PRESETS[0].baseUrl, model: "", provider: "quorvane" },
    },
    {
      label: "custom with an empty URL sends it empty",
      id: "custom",
      url: undefined,
      model: undefined,
      sent: { baseUrl: "", model: "", provider: "custom" },
    },
    {
      label: "typed values are sent as typed, spaces and all",
      id: "openai",
      url: " https://proxy.example/v1 ",
      model: " gpt-4o-mini",
      sent: { baseUrl: " https://proxy.example/v1 ", model: " gpt-4o-mini", provider: "openai" },
    },
  ])("$label", async ({ id, url, model, sent }) => {
    const fake = answering((cmd) => (cmd === "test_api_connection" ? "ok" : cmd === "restart_velmarin_gateway" ? "x" : null));
    const { router } = renderApp(<ApiConfigScreen />, { path: "/api-config" });
    fireEvent.click(card(id));
    type("key", ` ${KEY} `);
    if (url !== undefined) type("url", url);
    if (model !== undefined) type("model", model);
    fireEvent.click(screen.getByRole("button", { name: "测试连接" }));
    await settle();
    fireEvent.click(next());
    await settle();

    expect(calls(fake)).toEqual([
      ["test_api_connection", { baseUrl: sent.baseUrl, apiKey: ` ${KEY} `, model: sent.model }],
      ["configure_api", { provider: sent.provider, apiKey: ` ${KEY} `, baseUrl: sent.baseUrl, model: sent.model }],
      ["restart_velmarin_gateway", undefined],
    ]);
    expect(router.path).toBe("/completion");
  });

  // Only a field with nothing in it is no key: blanks, a tab, a no-break space and an
  // ideographic space are a key like any other, tested and saved as typed.
  it.each([["   "], ["\t "], ["\u00a0\u3000"]])("a key of white space alone, %j, is sent as typed", async (blank) => {
    const fake = answering((cmd) => (cmd === "test_api_connection" ? "ok" : null));
    const { router } = renderApp(<ApiConfigScreen />, { path: "/api-config" });
    fireEvent.click(card("deepseek"));
    type("key", blank);
    expect(next().disabled).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "测试连接" }));
    await settle();
    fireEvent.click(next());
    await settle();
    const { baseUrl } = PROVIDER_PRESETS[4];
    expect(calls(fake)).toEqual([
      ["test_api_connection", { baseUrl, apiKey: blank, model: "deepseek-chat" }],
      ["configure_api", { provider: "deepseek", apiKey: blank, baseUrl, model: "deepseek-chat" }],
      ["restart_velmarin_gateway", undefined],
    ]);
    expect(router.path).toBe("/completion");

    // Saved on the way back to the dashboard too.
    fake.ipc.invoke.mockClear();
    const onDone = vi.fn();
    renderApp(<ApiConfigScreen mode="reconfig" onDone={onDone} />, { path: "/reconfig-api" });
    fireEvent.click(screen.getByRole("button", { name: "保存并返回" }));
    await settle();
    expect(onDone).toHaveBeenCalledOnce();
    expect(calls(fake)).toEqual([
      ["configure_api", { provider: "deepseek", apiKey: blank, baseUrl, model: "deepseek-chat" }],
      ["restart_velmarin_gateway", undefined],
    ]);
  });

  it("shows a test's outcome, hides it on an edit, and keeps a late outcome for the tested values", async () => {
    const test = deferred<string>();
    answering((cmd) => (cmd === "test_api_connection" ? test.promise : null));
    renderApp(<ApiConfigScreen />, { path: "/api-config" });
    fireEvent.click(card("moonshot"));
    type("key", KEY);
    fireEvent.click(screen.getByRole("button", { name: "测试连接" }));
    expect(document.querySelector(".apiconfig-test-result.testing")?.textContent).toBe("加载中...");
    expect((document.querySelector(".apiconfig-test-btn") as HTMLButtonElement).disabled).toBe(true);

    type("model", "kimi-latest");
    expect(document.querySelector(".apiconfig-test-result")).toBeNull();
    await act(async () => test.reject("401 Unauthorized: invalid key"));
    expect(document.querySelector(".apiconfig-test-result.error")?.textContent).toBe("401 Unauthorized: invalid key");

    type("model", "kimi-k2.5");
    expect(document.querySelector(".apiconfig-test-result")).toBeNull();
  });

  it("re-choosing the chosen card empties the key and hides the result", async () => {
    answering(() => "ok");
    renderApp(<ApiConfigScreen />, { path: "/api-config" });
    fireEvent.click(card("qwen"));
    type("key", KEY);
    fireEvent.click(screen.getByRole("button", { name: "测试连接" }));
    await settle();
    expect(document.querySelector(".apiconfig-test-result.success")?.textContent).toBe("连接成功！API 可用");
    fireEvent.click(card("qwen"));
    expect(input("key").value).toBe("");
    expect(document.querySelector(".apiconfig-test-result")).toBeNull();
  });

  it("a key-page link opens its page and does not choose the card", async () => {
    const fake = answering();
    renderApp(<ApiConfigScreen />, { path: "/api-config" });
    fireEvent.click(card("anthropic").querySelector(".apiconfig-provider-getkey")!);
    await settle();
    expect(calls(fake)).toEqual([["plugin:opener|open_url", { url: PROVIDER_KEY_PAGES.anthropic }]]);
    expect(useAppStore.getState().selectedProvider).toBeNull();
    expect(card("custom").querySelector(".apiconfig-provider-getkey")).toBeNull();
  });

  it("shows a failed save below the form and stays; a failed restart is not shown", async () => {
    let configure = 0;
    answering((cmd) => {
      if (cmd === "configure_api" && ++configure === 1) throw "Failed to write configuration: disk full";
      if (cmd === "restart_velmarin_gateway") throw "Restart failed: no gateway";
      return null;
    });
    const { router } = renderApp(<ApiConfigScreen />, { path: "/api-config" });
    fireEvent.click(card("deepseek"));
    type("key", KEY);
    fireEvent.click(next());
    expect(next).toThrow();
    expect(document.querySelector(".apiconfig-btn-primary")?.textContent).toBe(" 加载中...");
    await settle();
    expect(document.querySelector(".apiconfig-content > .apiconfig-test-result.error")?.textContent).toBe(
      "Failed to write configuration: disk full",
    );
    expect(router.path).toBe("/api-config");

    fireEvent.click(next());
    await settle();
    expect(router.path).toBe("/completion");
  });

  it("brings the test's result and a failed save into sight as each appears", async () => {
    const revealed: string[] = [];
    // jsdom lays nothing out and has no scrolling of its own.
    Element.prototype.scrollIntoView = function (this: Element) {
      revealed.push(this.className);
    };
    try {
      answering((cmd) => {
        if (cmd === "test_api_connection") throw "401 Unauthorized";
        if (cmd === "configure_api") throw "Failed to write configuration: disk full";
        return null;
      });
      renderApp(<ApiConfigScreen />, { path: "/api-config" });
      fireEvent.click(card("deepseek"));
      type("key", KEY);
      // The form itself comes into sight when its card is chosen.
      await settle();
      expect(revealed).toEqual(["apiconfig-form"]);
      revealed.length = 0;
      fireEvent.click(screen.getByRole("button", { name: "测试连接" }));
      await settle();
      fireEvent.click(next());
      await settle();
      expect(revealed).toEqual([
        "apiconfig-test-result testing",
        "apiconfig-test-result error",
        "apiconfig-test-result error",
      ]);
      expect(document.querySelectorAll(".apiconfig-test-result.error")).toHaveLength(2);
    } finally {
      delete (Element.prototype as Partial<Element>).scrollIntoView;
    }
  });

  it("a save that ends after Previous still moves the wizard to the last step", async () => {
    const save = deferred<null>();
    const fake = answering((cmd) => (cmd === "configure_api" ? save.promise : null));
    // As in the shell: the router stays when the screen goes.
    const { router } = renderApp(
      <Routes>
        <Route path="/api-config" element={<ApiConfigScreen />} />
        <Route path="*" element={null} />
      </Routes>,
      { path: "/api-config" },
    );
    fireEvent.click(card("deepseek"));
    type("key", KEY);
    fireEvent.click(next());
    fireEvent.click(screen.getByRole("button", { name: "上一步" }));
    expect(router.path).toBe("/velmarin-install");
    expect(document.querySelector(".apiconfig-page")).toBeNull();
    await act(async () => save.resolve(null));
    await settle();
    expect(calls(fake).map(([cmd]) => cmd)).toEqual(["configure_api", "restart_velmarin_gateway"]);
    expect([router.path, router.action]).toEqual(["/completion", "PUSH"]);
  });

  it("never puts the key in local storage, the address or the console", async () => {
    const logged = (["log", "info", "warn", "error", "debug"] as const).map((level) =>
      vi.spyOn(console, level).mockImplementation(() => undefined),
    );
    answering((cmd) => {
      if (cmd === "test_api_connection") throw "401 Unauthorized";
      return null;
    });
    const { router } = renderApp(<ApiConfigScreen />, { path: "/api-config" });
    fireEvent.click(card("openai"));
    type("key", KEY);
    expect(input("key").type).toBe("password");
    expect(document.querySelector("form")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "测试连接" }));
    await settle();
    fireEvent.click(next());
    await settle();

    const stored = Object.keys(localStorage).map((key) => `${key}=${localStorage.getItem(key)}`).join("\n");
    expect(stored).not.toContain(KEY);
    expect(router.path).not.toContain(KEY);
    expect(window.location.href).not.toContain(KEY);
    for (const spy of logged) {
      expect(JSON.stringify(spy.mock.calls)).not.toContain(KEY);
      spy.mockRestore();
    }
  });
});

describe("ApiConfigScreen in reconfig mode", () => {
  it("with nothing chosen returns at once without a call, and has no Skip or Previous", async () => {
    const fake = answering();
    const onDone = vi.fn();
    renderApp(<ApiConfigScreen mode="reconfig" onDone={onDone} />, { path: "/reconfig-api" });
    expect(screen.queryByText("跳过，稍后配置")).toBeNull();
    expect(screen.queryByRole("button", { name: "上一步" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "保存并返回" }));
    await settle();
    expect(onDone).toHaveBeenCalledOnce();
    expect(calls(fake)).toEqual([]);
  });

  it("saves and then returns", async () => {
    const fake = answering();
    const onDone = vi.fn();
    renderApp(<ApiConfigScreen mode="reconfig" onDone={onDone} />, { path: "/reconfig-api" });
    fireEvent.click(card("wenxin"));
    type("key", KEY);
    fireEvent.click(screen.getByRole("button", { name: "保存并返回" }));
    await settle();
    expect(calls(fake).map(([cmd]) => cmd)).toEqual(["configure_api", "restart_velmarin_gateway"]);
    expect(onDone).toHaveBeenCalledOnce();
  });
});
