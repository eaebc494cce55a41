import { act, fireEvent, screen } from "@testing-library/react";
import { Route, Routes } from "react-router";
import { describe, expect, it, vi } from "vitest";
import { LANGUAGE_STORAGE_KEY } from "../i18n";
import { stepList } from "../steps";
import { installFakeIpc } from "../testing/fakeIpc";
import { renderApp } from "../testing/renderApp";
import { PageLayout } from "./PageLayout";

const SITE = import.meta.env.VITE_SITE_ORIGIN;

function drawLayout(options: { steps?: ReturnType<typeof stepList>; banner?: React.ReactNode; language?: "zh-CN" | "en-US" } = {}) {
  const fake = installFakeIpc(() => null);
  const rendered = renderApp(
    <PageLayout currentStep={0} steps={options.steps ?? stepList(0)} banner={options.banner}>
      <p>the screen</p>
    </PageLayout>,
    { language: options.language },
  );
  return { ...rendered, fake };
}

const openedUrls = (fake: ReturnType<typeof installFakeIpc>) =>
  fake.ipc.invoke.mock.calls.filter(([cmd]) => cmd === "plugin:opener|open_url").map(([, args]) => args);

describe("PageLayout", () => {
  it("draws header, banner, sidebar and screen in order", () => {
    drawLayout({ banner: <div className="test-banner" /> });
    const layout = document.querySelector(".layout")!;
    expect([...layout.children].map((child) => child.className)).toEqual([
      "layout__header",
      "test-banner",
      "layout__body",
    ]);
    expect(document.querySelector(".layout__body .layout__sidebar .step-indicator")).not.toBeNull();
    expect(document.querySelector(".layout__content")!.textContent).toBe("the screen");
    expect(screen.getByRole("img", { name: "VelmarinX" })).toBeInTheDocument();
    expect(document.querySelector(".layout__title")!.textContent).toBe("VelmarinX");
  });

  it("has no sidebar for an empty step list", () => {
    drawLayout({ steps: [] });
    expect(document.querySelector(".layout__sidebar")).toBeNull();
    expect(document.querySelector(".layout__content")!.textContent).toBe("the screen");
  });

  it.each([
    { how: "a click on the brand", act: () => fireEvent.click(screen.getByRole("link")) },
    { how: "Enter on the brand", act: () => fireEvent.keyDown(screen.getByRole("link"), { key: "Enter" }) },
    { how: "the Website button", act: () => fireEvent.click(screen.getByRole("button", { name: "官网" })) },
  ])("opens the maker's site with $how", async ({ act: press }) => {
    const { fake } = drawLayout();
    press();
    await vi.waitFor(() => expect(openedUrls(fake)).toEqual([{ url: `${SITE}/` }]));
  });

  it.each([" ", "a", "Tab", "Escape"])("ignores the key %j on the brand", async (key) => {
    const { fake } = drawLayout();
    fireEvent.keyDown(screen.getByRole("link"), { key });
    await act(async () => undefined);
    expect(openedUrls(fake)).toEqual([]);
  });

  it("shows nothing when the site cannot be opened", async () => {
    installFakeIpc(() => {
      throw "not allowed";
    });
    renderApp(<PageLayout currentStep={0} steps={[]} />);
    fireEvent.click(screen.getByRole("link"));
    await act(async () => undefined);
    expect(document.querySelector(".layout__qr-overlay")).toBeNull();
    expect(screen.getByRole("link")).toBeInTheDocument();
  });

  it("switches the language at once, remembers it, and switches back", async () => {
    drawLayout();
    const toggle = () => screen.getByTitle("Switch language");
    expect(toggle().textContent).toBe("EN");
    expect(screen.getByText("环境检测")).toBeInTheDocument();

    await act(async () => fireEvent.click(toggle()));
    expect(screen.getByText("Env Check")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Website" })).toBeInTheDocument();
    expect(toggle().textContent).toBe("中文");
    expect(window.localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe("en-US");

    await act(async () => fireEvent.click(toggle()));
    expect(screen.getByText("环境检测")).toBeInTheDocument();
    expect(window.localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe("zh-CN");
  });

  it("switches the language for this run when the storage cannot be written", async () => {
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("quota", "QuotaExceededError");
    });
    try {
      drawLayout();
      await act(async () => fireEvent.click(screen.getByTitle("Switch language")));
      expect(screen.getByText("Env Check")).toBeInTheDocument();
    } finally {
      setItem.mockRestore();
    }
  });
});

describe("contact dialog", () => {
  const qrImage = () => screen.getByRole("dialog").querySelector("img")!;

  it("opens with the help button and shows the site's QR image", () => {
    drawLayout({ language: "en-US" });
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Contact Us" }));
    expect(screen.getByRole("heading", { name: "Contact Us" })).toBeInTheDocument();
    expect(qrImage().getAttribute("src")).toBe(`${SITE}/qrcode.png`);
    expect([qrImage().getAttribute("width"), qrImage().getAttribute("height")]).toEqual(["200", "200"]);
    expect(qrImage().getAttribute("alt")).toBe("WeChat QR");
  });

  it("switches to the embedded image once when the site's cannot be loaded", () => {
    drawLayout();
    fireEvent.click(screen.getByRole("button", { name: "联系我们" }));
    fireEvent.error(qrImage());
    const embedded = qrImage().getAttribute("src")!;
    expect(embedded).toMatch(/qrcode\.png$/);
    expect(embedded.startsWith(SITE)).toBe(false);
    fireEvent.error(qrImage());
    expect(qrImage().getAttribute("src")).toBe(embedded);
  });

  it.each([
    { how: "the close button", close: () => fireEvent.click(screen.getByRole("button", { name: "关闭" })), open: false },
    { how: "a click on the overlay", close: () => fireEvent.click(screen.getByTestId("contact-overlay")), open: false },
    { how: "a click inside the box", close: () => fireEvent.click(screen.getByRole("dialog")), open: true },
    { how: "a click on the image", close: () => fireEvent.click(qrImage()), open: true },
  ])("after $how is open: $open", ({ close, open }) => {
    drawLayout();
    fireEvent.click(screen.getByRole("button", { name: "联系我们" }));
    close();
    expect(screen.queryByRole("dialog") !== null).toBe(open);
  });

  it("stays open while the screen under it changes", async () => {
    installFakeIpc(() => null);
    const { router } = renderApp(
      <PageLayout currentStep={0} steps={stepList(0)}>
        <Routes>
          <Route path="/" element={<p>first screen</p>} />
          <Route path="/next" element={<p>next screen</p>} />
        </Routes>
      </PageLayout>,
    );
    fireEvent.click(screen.getByRole("button", { name: "联系我们" }));
    await act(async () => {
      await router.navigate("/next");
    });
    expect(screen.getByText("next screen")).toBeInTheDocument();
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });
});
