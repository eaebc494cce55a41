import { describe, expect, it } from "vitest";
import { createI18n } from "../testing/i18n";
import { FIXED_TEXTS } from "../testing/fixedTexts";
import enUS from "./en-US";
import zhCN from "./zh-CN";

function keysOf(tree: object, prefix = ""): string[] {
  return Object.entries(tree).flatMap(([name, value]) =>
    typeof value === "object" ? keysOf(value as object, `${prefix}${name}.`) : [`${prefix}${name}`],
  );
}

function textOf(tree: object, key: string): unknown {
  return key.split(".").reduce<unknown>((node, part) => (node as Record<string, unknown>)?.[part], tree);
}

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{\{([^{}]*)\}\}/g)].map((match) => match[1]).sort();
}

const dictionaries = [
  ["zh-CN", zhCN],
  ["en-US", enUS],
] as const;

// Every key the screens and the rest of the page share, in dictionary order: the top-level
// appName, then each namespace with its names.
const KEYS_BY_NAMESPACE: [namespace: string, names: string][] = [
  ["header", "website"],
  ["lang", "zh en"],
  ["steps", "welcome envCheck nodeInstall velmarinInstall apiConfig completion"],
  ["mirror", "aliyun tencent tsinghua huawei custom npmmirror gitee oss official latency testing untested testSpeed loadingConfig"],
  ["log", "empty"],
  ["progress", "active success error"],
  ["btn", "start next prev retry"],
  ["welcome", "title appName subtitle description startButton feature1 feature2 feature3 feature4"],
  ["envCheck", "title description checking checkFailed summaryTitle summaryResult statPassed statWarning statFailed os node npm git network disk osCheck nodeCheck networkCheck statusPass statusFail statusChecking statusSkipped osDetected nodeDetected nodeNotFound networkGood networkSlow networkOffline timeout statusPending statusWarning networkWarning allPassed hasWarnings hasFailed"],
  ["nodeInstall", "title description mirrorSelect mirrorTesting installing complete version alreadyInstalled recommended nvmDesc directInstall directDesc installBtn verifyFailed"],
  ["velmarinInstall", "title description installing configuringMirror downloading complete progress strategy selectMirror fastest timeout installBtn npmNotAvailable npmNotAvailableHint winConsoleWarning"],
  ["apiConfig", "title description selectProvider apiKeyInput apiKeyPlaceholder baseUrlInput baseUrlPlaceholder modelInput modelPlaceholder modelHint testConnection testSuccess testFail skip skipHint configureTitle recommended needsProxy quorvane quorvaneDesc zhipu zhipuDesc qwen qwenDesc moonshot moonshotDesc deepseek deepseekDesc wenxin wenxinDesc openai openaiDesc anthropic anthropicDesc custom customDesc getKey saveAndReturn"],
  ["completion", "title congratulations velmarinReady summaryTitle notInstalled notConfigured viewTutorial contactAuthor startUsing contactTitle contactDesc qrPlaceholder benefitSkill benefitSkillDesc benefitSupport benefitSupportDesc benefitCommunity benefitCommunityDesc benefitBeta benefitBetaDesc scanTitle scanDesc scanHint launching launchSuccess skipToDashboard"],
  ["dashboard", "title subtitle version latestVersion upToDate updateAvailable updateTo updating updateSuccess updateFailed launch launching launchSuccess restart restarting reconfigureApi reinstall reinstallConfirm viewTutorial checkingStatus actions status gatewayRunning gatewayStopped openWebUI webUIHint stopGateway stopping stopSuccess restartSuccess doctor doctorRunning doctorDesc health healthDesc managementTitle diagnosticsTitle repair repairRunning configureFeishu uninstall uninstallConfirm uninstalling uninstallSuccess uninstallOptionVelmarin uninstallOptionNode uninstallOptionGit"],
  ["feishu", "title description viewDocs step1 step2 pluginInstalled installPlugin installing installSuccess appIdPlaceholder appSecretPlaceholder saveConfig configSuccess"],
  ["update", "newVersion download checking"],
  ["common", "next prev retry reset cancel error success loading exportLog confirm close"],
  ["errors", "networkError installFailed permissionDenied nodeVersionTooLow mirrorUnavailable apiKeyInvalid connectionTimeout unknownError"],
];

const SHARED_KEYS = [
  "appName",
  ...KEYS_BY_NAMESPACE.flatMap(([namespace, names]) => names.split(" ").map((name) => `${namespace}.${name}`)),
];

// Texts added for what the screens do beyond the shared set, each with the behaviour it serves;
// a key outside both lists is one nobody asked for.
const ADDED_KEYS: [key: string, servedBehaviour: string][] = [
  ["common.installUnfinished", "an install cut short is shown as unfinished on the next start"],
  ["dashboard.subtitleNotInstalled", "an uninstall that left warnings keeps the dashboard, where Velmarin may be gone"],
  ["dashboard.uninstallWarnings", "an uninstall that left warnings keeps its report on screen"],
];
const ADDED = new Set(ADDED_KEYS.map(([key]) => key));

describe("the dictionaries", () => {
  it("hold the shared keys in order in 19 entries, plus only the added ones", () => {
    expect(SHARED_KEYS).toHaveLength(251);
    expect(keysOf(zhCN).filter((key) => !ADDED.has(key))).toEqual(SHARED_KEYS);
    expect(keysOf(zhCN).filter((key) => ADDED.has(key)).sort()).toEqual([...ADDED].sort());
    expect(Object.keys(zhCN)).toEqual(["appName", ...KEYS_BY_NAMESPACE.map(([namespace]) => namespace)]);
  });

  it("have the same keys in the same order in both languages", () => {
    expect(keysOf(enUS)).toEqual(keysOf(zhCN));
    expect(typeof enUS.appName).toBe("string");
  });

  it("hold the same placeholders for every key, written without blanks", () => {
    for (const key of keysOf(zhCN)) {
      const zh = textOf(zhCN, key) as string;
      const en = textOf(enUS, key) as string;
      expect(placeholders(en), key).toEqual(placeholders(zh));
      for (const name of placeholders(zh)) expect(name, key).toMatch(/^\w+$/);
    }
  });

  it("have a text for every key in both languages, with no markup", () => {
    for (const [language, dictionary] of dictionaries) {
      for (const key of keysOf(dictionary)) {
        const text = textOf(dictionary, key);
        expect(typeof text === "string" && text.trim() !== "", `${language} ${key}`).toBe(true);
        expect(text, `${language} ${key}`).not.toMatch(/<[a-z/]/i);
      }
    }
  });

  it.each(FIXED_TEXTS)("keep %s word for word", (key, zh, en) => {
    expect(textOf(zhCN, key)).toBe(zh);
    expect(textOf(enUS, key)).toBe(en);
  });
});

describe("lookups with values", () => {
  it.each([
    ["zh-CN", "dashboard.updateTo", { version: "2.0.1" }, "更新到 v2.0.1"],
    ["en-US", "dashboard.updateTo", { version: "2.0.1" }, "Update to v2.0.1"],
    ["en-US", "envCheck.statWarning", { count: 2 }, "2 warning"],
    ["zh-CN", "update.newVersion", { version: "1.4.0" }, "发现新版本 v1.4.0"],
    ["en-US", "nodeInstall.verifyFailed", { missing: "Node.js / npm" }, "Node.js / npm verification failed. Go back to retry or restart the app."],
    ["en-US", "completion.launchSuccess", { url: "http://127.0.0.1:18789/#token=a&b<c>" }, "Velmarin is running, browser opened http://127.0.0.1:18789/#token=a&b<c>"],
  ] as const)("%s %s", (language, key, values, expected) => {
    expect(createI18n(language).t(key, values)).toBe(expected);
  });

  it("shows a mirror name that is not a key unchanged", () => {
    expect(createI18n("en-US").t("https://registry.mirror.test/")).toBe("https://registry.mirror.test/");
    expect(createI18n("en-US").t("mirror.tsinghua")).toBe("Tsinghua University");
  });
});
