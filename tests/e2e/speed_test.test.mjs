import assert from "node:assert/strict";
import { test } from "node:test";
import { useDisplay } from "./support/fixture.mjs";
import { click, goTo, waitForPrimary } from "./support/page.mjs";
import { openAppIn, sandboxWithTools } from "./support/sandboxed_app.mjs";

const display = useDisplay();

// Nothing listens on the discard port here: a connection to it is refused at once, sooner than
// any mirror answers, and it must still never be picked.
const REFUSED = "https://127.0.0.1:9/";
// Far apart, so that the order stays the same however loaded the machine is; all well inside the
// measurement's own limit.
const FAST = 0;
const MIDDLE = 1500;
const SLOW = 3000;

/**
 * A sandbox without Node.js whose mirrors of `kind` ("nodeMirror" or "npmMirror") are the fixture
 * server's dynamic answers named after them, or the address `mirrors` gives.
 */
async function openWithMirrors(t, kind, mirrors, answers) {
  const { box, server } = await sandboxWithTools({
    answers,
    endpoints: (server) => {
      const endpoints = { "speedTestSite.aliyun": server.dynamic("network") };
      for (const [name, address] of Object.entries(mirrors)) endpoints[`${kind}.${name}`] = address ?? server.dynamic(name);
      return endpoints;
    },
  });
  const { session } = await openAppIn(t, display, box);
  await session.waitForText(".welcome-subtitle", "Velmarin 一键安装助手");
  return { session, server };
}

/** Each row of the screen's mirror list: its name, whether selected and badged, its latency label. */
function mirrorRows(session, prefix) {
  return session.execute(
    `return [...document.querySelectorAll(".${prefix}-mirror")].map((row) => ({
       name: row.querySelector(".${prefix}-mirror-name").textContent,
       selected: row.classList.contains("selected"),
       fastest: row.classList.contains("fastest"),
       badge: row.querySelector(".${prefix}-mirror-badge")?.textContent ?? null,
       latency: row.querySelector(".${prefix}-mirror-latency").textContent,
       url: row.querySelector(".vlinstall-mirror-url")?.textContent ?? null,
     }));`,
  );
}

/** Waits for a test to be running (its button says so), then for it to end with every row measured. */
async function speedTestRun(session, prefix) {
  const button = `.${prefix}-speedtest-btn`;
  await session.waitFor(
    async () => ((await session.execute(`return document.querySelector("${button}")?.textContent`)) === "测速中..." ? true : undefined),
    { what: "the speed test to run" },
  );
  await waitForPrimary(session, button, "测速");
  const rows = await mirrorRows(session, prefix);
  assert.ok(rows.every((row) => row.latency !== "未测试"), JSON.stringify(rows));
  return rows;
}

const milliseconds = (label) => {
  const match = /^(\d+)ms$/.exec(label);
  assert.ok(match, `a latency label: ${label}`);
  return Number(match[1]);
};

/**
 * Checks a finished test: the one fastest row is selected and badged "最快", the refused one
 * reads "超时" and is neither, and every measured row took at least its mirror's delay.
 */
function assertPick(rows, { fastest, refused, delays }) {
  for (const row of rows) {
    const picked = row.name === fastest;
    assert.deepEqual([row.name, row.selected, row.fastest, row.badge], [row.name, picked, picked, picked ? "最快" : null]);
    if (row.name === refused) assert.equal(row.latency, "超时");
    else assert.ok(milliseconds(row.latency) >= delays[row.name], `${row.name} answered after ${delays[row.name]} ms: ${row.latency}`);
  }
}

test("the Node.js screen picks the fastest mirror, never the refused one, and a re-run follows changed delays", async (t) => {
  const answers = (aliyun, tencent, huawei) => ({
    network: { status: 200 },
    "mirror.aliyun": { delayMs: aliyun },
    "mirror.tencent": { delayMs: tencent },
    "mirror.huawei": { delayMs: huawei },
  });
  const delays = (aliyun, tencent, huawei) => ({ 阿里云: aliyun, 腾讯云: tencent, 华为云: huawei });
  const { session, server } = await openWithMirrors(
    t,
    "nodeMirror",
    { "mirror.aliyun": undefined, "mirror.tencent": undefined, "mirror.tsinghua": REFUSED, "mirror.huawei": undefined },
    answers(SLOW, FAST, MIDDLE),
  );

  // No Node.js: the checks lead to the Node.js step, whose first visit tests the mirrors at once.
  await click(session, ".welcome-start-btn");
  await waitForPrimary(session, ".envcheck-btn-primary", "下一步");
  await click(session, ".envcheck-btn-primary");
  let rows = await speedTestRun(session, "nodeinstall");
  assert.deepEqual(
    rows.map((row) => row.name),
    ["阿里云", "腾讯云", "清华大学", "华为云"],
  );
  assertPick(rows, { fastest: "腾讯云", refused: "清华大学", delays: delays(SLOW, FAST, MIDDLE) });

  // The mirrors' speeds change; a second test moves the pick (and the badge) with them, also
  // away from a mirror the user chose meanwhile.
  await server.answer(answers(FAST, SLOW, MIDDLE));
  await session.execute(`document.querySelectorAll(".nodeinstall-mirror")[3].scrollIntoView({ block: "center" })`);
  const [, , , huawei] = await session.findElements(".nodeinstall-mirror");
  await huawei.click();
  assert.deepEqual((await mirrorRows(session, "nodeinstall")).map((row) => row.selected), [false, false, false, true]);
  await click(session, ".nodeinstall-speedtest-btn");
  rows = await speedTestRun(session, "nodeinstall");
  assertPick(rows, { fastest: "阿里云", refused: "清华大学", delays: delays(FAST, SLOW, MIDDLE) });
});

test("the product screen measures the npm registries on entry, picks the fastest and follows changed delays", async (t) => {
  const answers = (npmmirror, tencent, official) => ({
    network: { status: 200 },
    "mirror.npmmirror": { delayMs: npmmirror },
    "mirror.tencent": { delayMs: tencent },
    "mirror.official": { delayMs: official },
  });
  const delays = (npmmirror, tencent, official) => ({ "npmmirror (淘宝)": npmmirror, 腾讯云: tencent, "npm 官方源": official });
  const { session, server } = await openWithMirrors(
    t,
    "npmMirror",
    { "mirror.npmmirror": undefined, "mirror.tencent": undefined, "mirror.huawei": REFUSED, "mirror.official": undefined },
    answers(MIDDLE, SLOW, FAST),
  );

  await goTo(session, "/velmarin-install");
  let rows = await speedTestRun(session, "vlinstall");
  // Each row shows the address it measured.
  assert.deepEqual(
    rows.map((row) => [row.name, row.url]),
    [
      ["npmmirror (淘宝)", server.dynamic("mirror.npmmirror")],
      ["腾讯云", server.dynamic("mirror.tencent")],
      ["华为云", REFUSED],
      ["npm 官方源", server.dynamic("mirror.official")],
    ],
  );
  assertPick(rows, { fastest: "npm 官方源", refused: "华为云", delays: delays(MIDDLE, SLOW, FAST) });

  await server.answer(answers(SLOW, FAST, MIDDLE));
  await click(session, ".vlinstall-speedtest-btn");
  rows = await speedTestRun(session, "vlinstall");
  assertPick(rows, { fastest: "腾讯云", refused: "华为云", delays: delays(SLOW, FAST, MIDDLE) });
});
