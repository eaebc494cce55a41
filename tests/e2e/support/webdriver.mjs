// A small W3C WebDriver client: only the calls our end-to-end tests use, over plain fetch.

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

export class WebDriverError extends Error {
  constructor(method, path, status, value) {
    super(`${method} ${path} -> ${status} ${value?.error ?? ""}: ${value?.message ?? JSON.stringify(value)}`);
    this.status = status;
    this.error = value?.error;
  }
}

async function request(baseUrl, method, path, body) {
  const response = await fetch(baseUrl + path, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json; charset=utf-8" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new WebDriverError(method, path, response.status, { message: text });
  }
  if (!response.ok) throw new WebDriverError(method, path, response.status, parsed.value);
  return parsed.value;
}

export class Element {
  constructor(session, id) {
    this.session = session;
    this.id = id;
  }

  text() {
    return this.session.command("GET", `/element/${this.id}/text`);
  }

  /**
   * Clicks the element once it takes the click: one the page has just re-rendered or is still
   * moving into place answers "element not interactable" for a moment, the longer the busier the
   * machine.
   */
  async click({ timeoutMs = 15000 } = {}) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        return await this.session.command("POST", `/element/${this.id}/click`, {});
      } catch (error) {
        if (!(error instanceof WebDriverError) || error.error !== "element not interactable") throw error;
        if (Date.now() > deadline) throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

export class Session {
  constructor(baseUrl, id, capabilities) {
    this.baseUrl = baseUrl;
    this.id = id;
    this.capabilities = capabilities;
  }

  /** Starts a session; the driver launches the program named in the capabilities. */
  static async create(baseUrl, capabilities) {
    const value = await request(baseUrl, "POST", "/session", {
      capabilities: { alwaysMatch: capabilities },
    });
    return new Session(baseUrl, value.sessionId, value.capabilities);
  }

  command(method, path, body) {
    return request(this.baseUrl, method, `/session/${this.id}${path}`, body);
  }

  title() {
    return this.command("GET", "/title");
  }

  url() {
    return this.command("GET", "/url");
  }

  windowRect() {
    return this.command("GET", "/window/rect");
  }

  setScriptTimeout(ms) {
    return this.command("POST", "/timeouts", { script: ms });
  }

  /** Runs `script` as a function body with `args` as `arguments`; returns its value. */
  execute(script, ...args) {
    return this.command("POST", "/execute/sync", { script, args });
  }

  /** Like execute; the last argument is the callback that delivers the result. */
  executeAsync(script, ...args) {
    return this.command("POST", "/execute/async", { script, args });
  }

  async findElement(css) {
    const value = await this.command("POST", "/element", { using: "css selector", value: css });
    return new Element(this, value[ELEMENT_KEY]);
  }

  async findElements(css) {
    const values = await this.command("POST", "/elements", { using: "css selector", value: css });
    return values.map((value) => new Element(this, value[ELEMENT_KEY]));
  }

  /**
   * Two clicks of the mouse in a row on the element's centre, as a user's double click comes:
   * each press and release goes through the window like a real one, with no pause between.
   */
  async doubleClick(element) {
    const press = [
      { type: "pointerDown", button: 0 },
      { type: "pointerUp", button: 0 },
    ];
    await this.command("POST", "/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [{ type: "pointerMove", duration: 0, origin: { [ELEMENT_KEY]: element.id }, x: 0, y: 0 }, ...press, ...press],
        },
      ],
    });
    await this.command("DELETE", "/actions");
  }

  /** Runs later commands in the frame the element holds. */
  switchToFrame(element) {
    return this.command("POST", "/frame", { id: { [ELEMENT_KEY]: element.id } });
  }

  /** Runs later commands in the frame that holds the current one. */
  switchToParentFrame() {
    return this.command("POST", "/frame/parent", {});
  }

  /**
   * Polls until `probe` returns something other than undefined. The limit only guards
   * against hanging forever; tests never depend on how quickly a state appears.
   */
  async waitFor(probe, { timeoutMs = 30000, intervalMs = 100, what = "condition" } = {}) {
    const deadline = Date.now() + timeoutMs;
    let lastError;
    for (;;) {
      try {
        const result = await probe();
        if (result !== undefined) return result;
      } catch (error) {
        if (!(error instanceof WebDriverError)) throw error;
        lastError = error;
      }
      if (Date.now() > deadline) {
        throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ""}`);
      }
      await new Promise((resolve) => setTimeout(resolve, intervalMs));
    }
  }

  /** Waits until an element matching `css` has exactly `text`. */
  waitForText(css, text, options) {
    return this.waitFor(
      async () => {
        const elements = await this.findElements(css);
        for (const element of elements) {
          if ((await element.text()) === text) return element;
        }
        return undefined;
      },
      { what: `${css} showing ${JSON.stringify(text)}`, ...options },
    );
  }

  /**
   * A PNG of the page. WebKitGTK takes it at the page's next frame, and an idle page draws
   * none, so one is asked for (a change of nothing visible) until the picture arrives.
   */
  async screenshot() {
    let done = false;
    const shot = this.command("GET", "/screenshot").finally(() => (done = true));
    while (!done) {
      await new Promise((resolve) => setTimeout(resolve, 200));
      if (!done) {
        await this.execute(
          "const s = document.documentElement.style; s.opacity = s.opacity === '0.999' ? '' : '0.999';",
        );
      }
    }
    return Buffer.from(await shot, "base64");
  }

  async delete() {
    await request(this.baseUrl, "DELETE", `/session/${this.id}`);
  }
}
