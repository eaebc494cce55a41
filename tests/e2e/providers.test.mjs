import assert from "node:assert/strict";
import { readFile, readdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { TOKEN, sandboxWithVelmarin } from "./support/fake_velmarin.mjs";
import { extendProfile, fakeCalls, setFakeBehaviour } from "./support/fake_velmarin_state.mjs";
import { startFixtureServer } from "./support/fixture_server.mjs";
import { useDisplay } from "./support/fixture.mjs";
import { click, goTo, texts, waitForPrimary, waitForRoute, waitUntilInSight } from "./support/page.mjs";
import { openAppIn } from "./support/sandboxed_app.mjs";

const display = useDisplay();

const KEY = "sk-e2e-provider-7c1d";
const ONBOARD = ["velmarin", "onboard", "--non-interactive", "--accept-risk", "--skip-channels", "--skip-daemon", "--skip-health", "--skip-skills", "--skip-ui"];

/** The fake Velmarin's sandbox with the chat-completions fixture beside it, on the provider screen. */
async function openProviders(t) {
  const { box } = await sandboxWithVelmarin();
  const requestLog = path.join(box.root, "chat-requests.jsonl");
  const chat = await startFixtureServer(path.join(box.root, "chat"), { args: ["--chat-api", "--log", requestLog] });
  await extendProfile(box, { caFile: chat.caFile });
  const { session } = await openAppIn(t, display, box, async () => {
    chat.stop();
    await box.stopGateways();
  });
  // Velmarin is installed: the program starts on the dashboard.
  await waitForRoute(session, "/dashboard");
  await goTo(session, "/api-config");
  await session.waitForText(".apiconfig-header h1", "配置 AI 模型");
  return { session, box, chat, requestLog };
}

/** Types `text` into the field, replacing what it held, as the user would. */
async function fill(session, css, text) {
  // The form scrolls itself into view smoothly when a card is chosen; the field is brought there at once.
  await session.execute(`document.querySelector(${JSON.stringify(css)}).scrollIntoView({ block: "center" })`);
  const field = await session.findElement(css);
  await session.command("POST", `/element/${field.id}/clear`, {});
  if (text !== "") await session.command("POST", `/element/${field.id}/value`, { text });
  assert.equal(await session.execute(`return document.querySelector(${JSON.stringify(css)}).value`), text);
}

/** The form as shown: its title, each field's kind, value and placeholder, and the two buttons. */
function shownForm(session) {
  return session.execute(`
    const field = (id) => {
      const input = document.querySelector("#apiconfig-" + id);
      return [input.type, input.value, input.placeholder];
    };
    const next = document.querySelector(".apiconfig-btn-primary");
    return {
      title: document.querySelector(".apiconfig-form h3").textContent,
      key: field("key"),
      url: field("url"),
      model: field("model"),
      testEnabled: !document.querySelector(".apiconfig-test-btn").disabled,
      nextEnabled: !next.disabled,
    };
  `);
}

async function chooseProvider(session, id) {
  await session.execute(`document.querySelector(".apiconfig-provider[data-provider='${id}']").scrollIntoView({ block: "center" })`);
  await click(session, `.apiconfig-provider[data-provider='${id}']`);
  await session.waitFor(
    async () => ((await session.execute(`return !!document.querySelector(".apiconfig-provider.selected[data-provider='${id}'] ") && !!document.querySelector("#apiconfig-key")`)) ? true : undefined),
    { what: `${id} chosen` },
  );
}

/** Where the key could be kept by the page: its address, its storages and its whole document. */
function pageHolds(session, text) {
  return session.execute(
    `const t = arguments[0];
     return [location.href, JSON.stringify(localStorage), JSON.stringify(sessionStorage), document.documentElement.outerHTML]
       .map((place) => place.includes(t));`,
    text,
  );
}

// Each row: the chat fixture's case behind the base URL, and the result line it gives.
const CONNECTION_TESTS = [
  { chatCase: "model", result: ["success", "连接成功！API 可用"] },
  { chatCase: "bad-key", result: ["error", "API error (401): Incorrect API key provided"] },
  // The server repeats the key it was sent: the screen shows its error without it.
  { chatCase: "echo-key", result: ["error", "API error (401): Incorrect API key provided: ***"] },
  { chatCase: "plain-500", result: ["error", "API error (500): Internal Server Error"] },
  { chatCase: "error-string", result: ["error", 'API error (500): {"error": "boom"}'] },
  // Given up on at the request's own limit.
  { chatCase: "stall-head", result: ["error", /^Request failed: .*timed out/] },
];

test("test connection against the loopback endpoint: success, a refused key, server errors and a stall", async (t) => {
  const { session, chat, requestLog } = await openProviders(t);
  await chooseProvider(session, "custom");
  // The custom provider fills nothing: the endpoint and model are the user's to give.
  assert.deepEqual(await shownForm(session), {
    title: "配置 自定义",
    key: ["password", "", "请输入 API 密钥"],
    url: ["text", "", "请输入兼容 OpenAI 的接口地址"],
    model: ["text", "", "例如 deepseek/deepseek-chat"],
    testEnabled: false,
    nextEnabled: false,
  });
  await fill(session, "#apiconfig-key", KEY);
  await fill(session, "#apiconfig-model", "e2e-model");

  for (const { chatCase, result } of CONNECTION_TESTS) {
    // An edit hides the earlier result; the new test shows its own.
    await fill(session, "#apiconfig-url", `${chat.origin}/chat/${chatCase}/`);
    assert.equal(await session.execute("return document.querySelector('.apiconfig-test-result')"), null);
    await waitForPrimary(session, ".apiconfig-test-btn", "测试连接");
    await click(session, ".apiconfig-test-btn");
    const [kind, text] = await session.waitFor(
      async () => {
        const shown = await session.execute(
          "const r = document.querySelector('.apiconfig-form .apiconfig-test-result'); return r ? [r.classList[1], r.textContent] : null;",
        );
        return shown && shown[0] !== "testing" ? shown : undefined;
      },
      { what: `the result of ${chatCase}`, timeoutMs: 60000 },
    );
    assert.equal(kind, result[0], `${chatCase}: ${text}`);
    await waitUntilInSight(session, ".apiconfig-form .apiconfig-test-result");
    if (result[1] instanceof RegExp) assert.match(text, result[1], chatCase);
    else assert.equal(text, result[1], chatCase);
    assert.deepEqual(await pageHolds(session, KEY).then((found) => found.slice(0, 3)), [false, false, false], chatCase);
  }

  // What the endpoint received: the request the user's values make, key in its header only.
  const requests = (await readFile(requestLog, "utf8"))
    .split("\n")
    .filter((line) => line !== "")
    .map((line) => JSON.parse(line));
  assert.deepEqual(
    requests.map((request) => [request.method, request.path]),
    CONNECTION_TESTS.map(({ chatCase }) => ["POST", `/chat/${chatCase}/chat/completions`]),
  );
  for (const request of requests) {
    assert.equal(request.headers.Authorization, `Bearer ${KEY}`);
    assert.deepEqual(JSON.parse(request.body), {
      max_tokens: 5,
      messages: [{ content: "Hi", role: "user" }],
      model: "e2e-model",
      stream: false,
    });
  }
});

const velmarinFile = (box) => path.join(box.dirs.home, ".velmarin", "velmarin.json");
const readVelmarinFile = async (box) => JSON.parse(await readFile(velmarinFile(box), "utf8"));

/** The entry the program writes for a provider it configures itself. */
const providerEntry = (apiKey, baseUrl, model) => ({
  api: "openai-completions",
  apiKey,
  baseUrl,
  models: [
    {
      contextWindow: 1000000,
      cost: { cacheRead: 0, cacheWrite: 0, input: 0, output: 0 },
      id: model,
      input: ["text", "image"],
      maxTokens: 65536,
      name: model,
      reasoning: false,
    },
  ],
});

/** Next on the provider screen, and where the wizard then is. */
async function saveAndGoOn(session) {
  await waitForPrimary(session, ".apiconfig-btn-primary", "下一步");
  await click(session, ".apiconfig-btn-primary");
  await session.waitForText(".completion-title", "恭喜！Velmarin 已成功安装", { timeoutMs: 90000 });
}

/** Every file of the sandbox's own folders holding `text`, but Velmarin's settings and the fake's records. */
async function filesHolding(box, text) {
  const skip = new Set([velmarinFile(box), path.join(box.fakeState, "calls.jsonl")]);
  const found = [];
  const walk = async (folder) => {
    for (const entry of await readdir(folder, { withFileTypes: true }).catch(() => [])) {
      const file = path.join(folder, entry.name);
      if (entry.isDirectory()) await walk(file);
      else if (entry.isFile() && !skip.has(file) && (await readFile(file)).includes(text)) found.push(file);
    }
  };
  for (const folder of [...Object.values(box.dirs), box.fakeState]) await walk(folder);
  return found;
}

test("presets fill their fields, and a save goes through Velmarin's onboarding or into its settings file", async (t) => {
  const { session, box, chat } = await openProviders(t);
  // A save's calls of Velmarin: those that configure the provider, all made before the gateway's
  // restart (whose own steps are the restart's business), and whether that restart came.
  const saveCalls = async (count) => {
    const calls = (await fakeCalls(box)).slice(count).filter(([, verb]) => verb !== "health");
    const restart = calls.findIndex(([, verb, , key]) => verb === "gateway" || key === "gateway.mode");
    assert.ok(
      calls.slice(restart).some((call) => call.join(" ") === "velmarin gateway restart"),
      JSON.stringify(calls),
    );
    return calls.slice(0, restart);
  };

  // A named provider: its endpoint and default model filled in; the key is required.
  await chooseProvider(session, "zhipu");
  assert.deepEqual(await shownForm(session), {
    title: "配置 智谱 AI",
    key: ["password", "", "请输入 API 密钥"],
    url: ["text", "https://open.bigmodel.cn/api/paas/v4", "请输入兼容 OpenAI 的接口地址"],
    model: ["text", "glm-5", "glm-5"],
    testEnabled: false,
    nextEnabled: false,
  });
  await fill(session, "#apiconfig-key", KEY);
  let form = await shownForm(session);
  assert.deepEqual([form.testEnabled, form.nextEnabled], [true, true]);
  let before = (await fakeCalls(box)).length;
  await saveAndGoOn(session);
  // Onboarded through Velmarin, then its default model set, then the gateway restarted.
  assert.deepEqual(await saveCalls(before), [
    [...ONBOARD, "--auth-choice", "zai-api-key", "--zai-api-key", KEY],
    ["velmarin", "config", "set", "agents.defaults.model.primary", "zai/glm-5"],
  ]);
  assert.deepEqual(await readVelmarinFile(box), { gateway: { auth: { token: TOKEN } } });
  assert.deepEqual(await texts(session, ".completion-summary-value").then((values) => values.at(-1)), "智谱 AI");

  // The coding plan's provider is written into Velmarin's settings directly, beside its token.
  await goTo(session, "/api-config");
  await chooseProvider(session, "qwen");
  form = await shownForm(session);
  assert.deepEqual([form.key, form.url, form.model], [
    ["password", "", "请输入 API 密钥"],
    ["text", "https://coding.dashscope.aliyuncs.com/v1", "请输入兼容 OpenAI 的接口地址"],
    ["text", "qwen3.5-plus", "qwen3.5-plus"],
  ]);
  await fill(session, "#apiconfig-key", KEY);
  await fill(session, "#apiconfig-model", "qwen-max");
  before = (await fakeCalls(box)).length;
  await saveAndGoOn(session);
  assert.deepEqual(await saveCalls(before), []);
  assert.deepEqual(await readVelmarinFile(box), {
    agents: { defaults: { model: { primary: "bailian/qwen-max" } } },
    gateway: { auth: { token: TOKEN } },
    models: { providers: { bailian: providerEntry(KEY, "https://coding.dashscope.aliyuncs.com/v1", "qwen-max") } },
  });

  // A custom endpoint whose onboarding fails: the program writes the provider itself.
  await setFakeBehaviour(box, { onboard: { exit: 1, stderr: "onboarding refused\n" } });
  await goTo(session, "/api-config");
  await chooseProvider(session, "custom");
  await fill(session, "#apiconfig-key", KEY);
  await fill(session, "#apiconfig-url", `${chat.origin}/v1/`);
  await fill(session, "#apiconfig-model", "e2e-model");
  before = (await fakeCalls(box)).length;
  await saveAndGoOn(session);
  assert.deepEqual(await saveCalls(before), [
    [...ONBOARD, "--auth-choice", "custom-api-key", "--custom-api-key", KEY, "--custom-base-url", `${chat.origin}/v1/`, "--custom-model-id", "e2e-model"],
  ]);
  const settings = await readVelmarinFile(box);
  assert.deepEqual(settings.models.providers.custom, providerEntry(KEY, `${chat.origin}/v1/`, "e2e-model"));
  assert.equal(settings.agents.defaults.model.primary, "custom/e2e-model");
  assert.deepEqual(Object.keys(settings.models.providers), ["bailian", "custom"]);

  // A settings file that cannot be read stops the save: the error shows under the form, the
  // wizard stays, and the file is left as it was.
  const broken = '{"gateway": {"auth": {"token": "' + TOKEN + '"}},';
  await writeFile(velmarinFile(box), broken);
  await goTo(session, "/api-config");
  await chooseProvider(session, "deepseek");
  await fill(session, "#apiconfig-key", KEY);
  await waitForPrimary(session, ".apiconfig-btn-primary", "下一步");
  await click(session, ".apiconfig-btn-primary");
  const saveError = await session.waitFor(
    async () => (await texts(session, ".apiconfig-content > .apiconfig-test-result.error"))[0],
    { what: "the save error", timeoutMs: 90000 },
  );
  assert.match(saveError, /^Invalid velmarin\.json: \S/);
  await waitUntilInSight(session, ".apiconfig-content > .apiconfig-test-result.error");
  assert.ok(!saveError.includes(KEY));
  assert.equal(new URL(await session.url()).pathname, "/api-config");
  assert.equal(await readFile(velmarinFile(box), "utf8"), broken);

  // After all of it, the key is in Velmarin's settings and nowhere of the page or the program's own.
  await goTo(session, "/completion");
  await session.waitForText(".completion-title", "恭喜！Velmarin 已成功安装");
  assert.deepEqual(await pageHolds(session, KEY), [false, false, false, false]);
  assert.deepEqual(await filesHolding(box, KEY), []);
});
