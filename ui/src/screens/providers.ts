// The AI providers the user can choose from, the pages where each hands out API keys, and the
// icon on each card. Every address is built from the hosts below, so a provider that moves is
// changed in one place.
import { Bot, Brain, Cloud, Globe, Moon, Settings, Shield, Sparkles, type LucideIcon } from "lucide-react";
import type { ProviderPreset } from "../store/appStore";

export const PROVIDER_HOSTS = {
  quorvaneApi: "https://api.quorvane.com",
  quorvaneHome: "https://quorvane.com",
  zhipuApi: "https://open.bigmodel.cn",
  zhipuConsole: "https://open.bigmodel.cn",
  qwenApi: "https://coding.dashscope.aliyuncs.com",
  qwenConsole: "https://bailian.console.aliyun.com",
  moonshotApi: "https://api.moonshot.cn",
  moonshotConsole: "https://platform.moonshot.cn",
  deepseekApi: "https://api.deepseek.com",
  deepseekConsole: "https://platform.deepseek.com",
  wenxinApi: "https://aip.baidubce.com",
  wenxinConsole: "https://console.bce.baidu.com",
  openaiApi: "https://api.openai.com",
  openaiConsole: "https://platform.openai.com",
  anthropicApi: "https://api.anthropic.com",
  anthropicConsole: "https://console.anthropic.com",
} as const;

const H = PROVIDER_HOSTS;

function preset(
  id: string,
  velmarinProvider: string,
  defaultModel: string,
  baseUrl: string,
  flags: { needsProxy?: boolean; recommended?: boolean } = {},
): ProviderPreset {
  return {
    id,
    name: `apiConfig.${id}`,
    description: `apiConfig.${id}Desc`,
    baseUrl,
    needsProxy: flags.needsProxy ?? false,
    recommended: flags.recommended ?? false,
    velmarinProvider,
    defaultModel,
  };
}

export const PROVIDER_PRESETS: readonly ProviderPreset[] = [
  preset("quorvane", "quorvane", "", `${H.quorvaneApi}/v1`, { recommended: true }),
  preset("zhipu", "zai", "glm-5", `${H.zhipuApi}/api/paas/v4`),
  preset("qwen", "bailian", "qwen3.5-plus", `${H.qwenApi}/v1`, { recommended: true }),
  preset("moonshot", "moonshot", "kimi-k2.5", `${H.moonshotApi}/v1`),
  preset("deepseek", "deepseek", "deepseek-chat", `${H.deepseekApi}/v1`),
  preset("wenxin", "qianfan", "ernie-4.5", `${H.wenxinApi}/rpc/2.0/ai_custom/v1`),
  preset("openai", "openai", "gpt-4o", `${H.openaiApi}/v1`, { needsProxy: true }),
  preset("anthropic", "anthropic", "claude-sonnet-4-5", `${H.anthropicApi}/v1`, { needsProxy: true }),
  preset("custom", "custom", "", ""),
];

/** Where each provider hands out API keys; the custom endpoint has no such page. */
export const PROVIDER_KEY_PAGES: Readonly<Record<string, string>> = {
  quorvane: `${H.quorvaneHome}/`,
  zhipu: `${H.zhipuConsole}/usercenter/apikeys`,
  qwen: `${H.qwenConsole}/cn-beijing/?tab=model#/efm/coding_plan`,
  moonshot: `${H.moonshotConsole}/console/api-keys`,
  deepseek: `${H.deepseekConsole}/api_keys`,
  wenxin: `${H.wenxinConsole}/qianfan/ais/console/applicationConsole/application`,
  openai: `${H.openaiConsole}/api-keys`,
  anthropic: `${H.anthropicConsole}/settings/keys`,
};

export const PROVIDER_ICONS: Readonly<Record<string, LucideIcon>> = {
  quorvane: Sparkles,
  qwen: Sparkles,
  zhipu: Brain,
  moonshot: Moon,
  deepseek: Bot,
  wenxin: Cloud,
  openai: Globe,
  anthropic: Shield,
  custom: Settings,
};

export function providerIcon(id: string): LucideIcon {
  return PROVIDER_ICONS[id] ?? Bot;
}

/** What a test or a save sends: an empty field falls back to the preset, nothing is trimmed. */
export function connectionValues(preset: ProviderPreset, fields: { apiBaseUrl: string; apiModel: string }) {
  return {
    baseUrl: fields.apiBaseUrl === "" ? preset.baseUrl : fields.apiBaseUrl,
    model: fields.apiModel === "" ? preset.defaultModel : fields.apiModel,
  };
}
