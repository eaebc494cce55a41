// Simplified Chinese: the default language and the fallback for every missing key.
const zhCN = {
  welcome: {
    subtitle: "Velmarin 一键安装助手",
  },
};

export default zhCN;
