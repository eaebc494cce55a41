import type zhCN from "./zh-CN";

// Typed against the Chinese dictionary so the two keep the same keys.
const enUS: typeof zhCN = {
  welcome: {
    subtitle: "Velmarin One-Click Installer",
  },
};

export default enUS;
