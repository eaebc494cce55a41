import { describe, expect, it } from "vitest";
import { stepList } from "../steps";
import { renderApp } from "../testing/renderApp";
import { StepIndicator } from "./StepIndicator";

function drawn() {
  return [...document.querySelectorAll(".step-indicator__item")].map((item) => ({
    dot: item.querySelector(".step-indicator__dot")!.className.replace("step-indicator__dot ", ""),
    shows: item.querySelector(".step-indicator__number")?.textContent ?? (item.querySelector("svg") ? "check" : ""),
    line: item.querySelector(".step-indicator__line")?.className.includes("--completed")
      ? "completed"
      : item.querySelector(".step-indicator__line")
        ? "plain"
        : "none",
    label: item.querySelector(".step-indicator__label")!.className.replace("step-indicator__label", "").trim(),
  }));
}

describe("StepIndicator", () => {
  it("shows the first of six steps active, the others pending with their numbers", () => {
    renderApp(<StepIndicator steps={stepList(0)} currentStep={0} totalSteps={6} />);
    expect(drawn()).toEqual([
      { dot: "step-indicator__dot--active", shows: "1", line: "plain", label: "step-indicator__label--active" },
      ...[2, 3, 4, 5].map((n) => ({ dot: "step-indicator__dot--pending", shows: String(n), line: "plain", label: "" })),
      { dot: "step-indicator__dot--pending", shows: "6", line: "none", label: "" },
    ]);
  });

  it("shows five check marks and five completed lines when the last step is active", () => {
    renderApp(<StepIndicator steps={stepList(5)} currentStep={5} totalSteps={6} />);
    expect(drawn()).toEqual([
      ...[1, 2, 3, 4, 5].map(() => ({
        dot: "step-indicator__dot--completed",
        shows: "check",
        line: "completed",
        label: "step-indicator__label--completed",
      })),
      { dot: "step-indicator__dot--active", shows: "6", line: "none", label: "step-indicator__label--active" },
    ]);
  });

  it("draws an error step with its number and a plain label", () => {
    renderApp(
      <StepIndicator
        steps={[
          { label: "steps.welcome", status: "completed" },
          { label: "steps.envCheck", status: "error" },
        ]}
        currentStep={1}
        totalSteps={2}
      />,
    );
    expect(drawn()[1]).toEqual({ dot: "step-indicator__dot--error", shows: "2", line: "none", label: "" });
  });

  it.each([
    ["zh-CN", ["欢迎", "环境检测", "安装 Node.js", "安装 Velmarin", "API 配置", "完成"]],
    ["en-US", ["Welcome", "Env Check", "Install Node.js", "Install Velmarin", "API Config", "Complete"]],
  ] as const)("names the steps in %s", (language, names) => {
    renderApp(<StepIndicator steps={stepList(2)} currentStep={2} totalSteps={6} />, { language });
    const labels = [...document.querySelectorAll(".step-indicator__label")].map((label) => label.textContent);
    expect(labels).toEqual(names);
  });
});
