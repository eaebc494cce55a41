import { CheckCircle2, ExternalLink, Loader2, XCircle } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke, openUrl } from "../bridge";
import { useStepNavigation } from "../shell/useStepNavigation";
import { useAppStore, type ProviderPreset } from "../store/appStore";
import { errorText } from "./errorText";
import { revealWhenDrawn } from "./reveal";
import { PrimaryButton } from "./PrimaryButton";
import { connectionValues, PROVIDER_KEY_PAGES, PROVIDER_PRESETS, providerIcon } from "./providers";
import "../styles/wizard.css";
import "../styles/apiconfig.css";

interface ApiConfigScreenProps {
  mode?: "wizard" | "reconfig";
  /** Called after a save in reconfig mode. */
  onDone?: () => void;
}

/**
 * Saves the chosen provider when there is one with a key, then restarts the gateway so that it
 * takes effect; whether the restart works changes nothing for the user.
 */
async function saveProvider(): Promise<void> {
  const { selectedProvider, apiKey, apiBaseUrl, apiModel } = useAppStore.getState();
  if (!selectedProvider || apiKey === "") return;
  const { baseUrl, model } = connectionValues(selectedProvider, { apiBaseUrl, apiModel });
  await invoke("configure_api", { provider: selectedProvider.velmarinProvider, apiKey, baseUrl, model });
  await invoke("restart_velmarin_gateway").catch(() => undefined);
}

interface ApiFieldProps {
  id: string;
  label: string;
  placeholder: string;
  value: string;
  onChange(value: string): void;
  /** Masked, and never offered to the browser's memory of typed values. */
  secret?: boolean;
  hint?: string;
}

function ApiField({ id, label, placeholder, value, onChange, secret = false, hint }: ApiFieldProps) {
  return (
    <div className="apiconfig-field">
      <label className="apiconfig-label" htmlFor={`apiconfig-${id}`}>
        {label}
      </label>
      <input
        id={`apiconfig-${id}`}
        className="apiconfig-input"
        type={secret ? "password" : "text"}
        autoComplete="off"
        spellCheck={false}
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
      {hint && <span className="apiconfig-field-hint">{hint}</span>}
    </div>
  );
}

export function ApiConfigScreen({ mode = "wizard", onDone }: ApiConfigScreenProps) {
  const { t } = useTranslation();
  const { goToStep } = useStepNavigation();
  const selected = useAppStore((state) => state.selectedProvider);
  const apiKey = useAppStore((state) => state.apiKey);
  const apiBaseUrl = useAppStore((state) => state.apiBaseUrl);
  const apiModel = useAppStore((state) => state.apiModel);
  const testStatus = useAppStore((state) => state.apiTestStatus);
  const store = useAppStore.getState();

  const [testError, setTestError] = useState<string | null>(null);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const form = useRef<HTMLDivElement>(null);
  // A save may end after the user has left (Previous, Skip): its move still happens, its error
  // and busy state have no screen left to show on.
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // The key goes as typed: only a field with nothing in it counts as no key.
  const hasKey = apiKey !== "";
  const keyMissing = selected !== null && !hasKey;
  const testing = testStatus === "installing";

  const choose = (preset: ProviderPreset) => {
    store.setSelectedProvider(preset);
    store.setApiTestStatus("idle");
    requestAnimationFrame(() => form.current?.scrollIntoView?.({ behavior: "smooth", block: "start" }));
  };

  const edit = (set: (value: string) => void) => (value: string) => {
    set(value);
    if (useAppStore.getState().apiTestStatus !== "idle") store.setApiTestStatus("idle");
  };

  const test = async () => {
    const { selectedProvider, apiKey: key, apiBaseUrl: url, apiModel: model } = useAppStore.getState();
    if (!selectedProvider || key === "") return;
    store.setApiTestStatus("installing");
    setTestError(null);
    try {
      await invoke("test_api_connection", { ...connectionValues(selectedProvider, { apiBaseUrl: url, apiModel: model }), apiKey: key });
      useAppStore.getState().setApiTestStatus("success");
    } catch (error) {
      useAppStore.getState().setApiTestStatus("error");
      if (mounted.current) setTestError(errorText(error));
    }
  };

  const save = async (onSaved: () => void) => {
    if (savingRef.current) return;
    savingRef.current = true;
    setSaving(true);
    setSaveError(null);
    try {
      await saveProvider();
      onSaved();
    } catch (error) {
      if (mounted.current) setSaveError(errorText(error));
    } finally {
      savingRef.current = false;
      if (mounted.current) setSaving(false);
    }
  };

  const next = () => {
    if (keyMissing) return;
    void save(() => goToStep(5));
  };
  const saveAndReturn = () => void save(() => onDone?.());

  const busyLabel = (
    <>
      <Loader2 size={16} className="animate-spin" /> {t("common.loading")}
    </>
  );
  const nextEnabled = !saving && !keyMissing;

  return (
    <div className="apiconfig-page">
      <div className="apiconfig-header">
        <h1>{t("apiConfig.title")}</h1>
        <p>{t("apiConfig.description")}</p>
      </div>

      <div className="apiconfig-content">
        <div className="apiconfig-providers">
          {PROVIDER_PRESETS.map((preset) => {
            const Icon = providerIcon(preset.id);
            const keyPage = PROVIDER_KEY_PAGES[preset.id];
            return (
              <div
                key={preset.id}
                className={`apiconfig-provider${selected?.id === preset.id ? " selected" : ""}`}
                data-provider={preset.id}
                onClick={() => choose(preset)}
              >
                <div className="apiconfig-provider-top">
                  <div className="apiconfig-provider-icon">
                    <Icon />
                  </div>
                  <span className="apiconfig-provider-name">{t(preset.name)}</span>
                  <div className="apiconfig-provider-badges">
                    {preset.recommended && <span className="apiconfig-badge recommended">{t("apiConfig.recommended")}</span>}
                    {preset.needsProxy && <span className="apiconfig-badge proxy">{t("apiConfig.needsProxy")}</span>}
                  </div>
                </div>
                <div className="apiconfig-provider-desc">{t(preset.description)}</div>
                {keyPage && (
                  <a
                    className="apiconfig-provider-getkey"
                    href={keyPage}
                    onClick={(event) => {
                      event.preventDefault();
                      event.stopPropagation();
                      openUrl(keyPage).catch(() => undefined);
                    }}
                  >
                    {t("apiConfig.getKey")}
                    <ExternalLink size={12} />
                  </a>
                )}
              </div>
            );
          })}
        </div>

        {selected && (
          // Not a form element: nothing here may ever be submitted, which would put the key in the address.
          <div className="apiconfig-form" ref={form}>
            <h3>{t("apiConfig.configureTitle", { provider: t(selected.name) })}</h3>
            <ApiField
              id="key"
              label={t("apiConfig.apiKeyInput")}
              secret
              placeholder={t("apiConfig.apiKeyPlaceholder")}
              value={apiKey}
              onChange={edit(store.setApiKey)}
            />
            <ApiField
              id="url"
              label={t("apiConfig.baseUrlInput")}
              placeholder={t("apiConfig.baseUrlPlaceholder")}
              value={apiBaseUrl}
              onChange={edit(store.setApiBaseUrl)}
            />
            <ApiField
              id="model"
              label={t("apiConfig.modelInput")}
              placeholder={selected.defaultModel || t("apiConfig.modelPlaceholder")}
              value={apiModel}
              onChange={edit(store.setApiModel)}
              hint={t("apiConfig.modelHint")}
            />
            <div className="apiconfig-form-actions">
              <button type="button" className="apiconfig-test-btn" disabled={!hasKey || testing} onClick={() => void test()}>
                {t(testing ? "common.loading" : "apiConfig.testConnection")}
              </button>
            </div>
            {testStatus === "success" && (
              <div className="apiconfig-test-result success" ref={revealWhenDrawn}>
                <CheckCircle2 size={16} />
                {t("apiConfig.testSuccess")}
              </div>
            )}
            {testStatus === "error" && (
              <div className="apiconfig-test-result error" ref={revealWhenDrawn}>
                <XCircle size={16} />
                {testError ?? t("apiConfig.testFail")}
              </div>
            )}
            {testing && (
              <div className="apiconfig-test-result testing" ref={revealWhenDrawn}>
                <Loader2 size={16} className="animate-spin" />
                {t("common.loading")}
              </div>
            )}
          </div>
        )}

        {saveError !== null && (
          <div className="apiconfig-test-result error" ref={revealWhenDrawn}>
            <XCircle size={16} />
            {saveError}
          </div>
        )}

        {mode === "wizard" && (
          <div className="apiconfig-skip">
            <button type="button" className="apiconfig-skip-link" onClick={() => goToStep(5)}>
              {t("apiConfig.skip")}
            </button>
            <p className="apiconfig-skip-hint">{t("apiConfig.skipHint")}</p>
          </div>
        )}
      </div>

      <div className="apiconfig-actions">
        {mode === "wizard" ? (
          <>
            <button type="button" className="apiconfig-btn apiconfig-btn-secondary" onClick={() => goToStep(3)}>
              {t("btn.prev")}
            </button>
            <PrimaryButton prefix="apiconfig" enabled={nextEnabled} label={saving ? busyLabel : t("btn.next")} onClick={next} />
          </>
        ) : (
          <PrimaryButton
            prefix="apiconfig"
            enabled={!saving}
            glow
            label={saving ? busyLabel : t("apiConfig.saveAndReturn")}
            onClick={saveAndReturn}
          />
        )}
      </div>
    </div>
  );
}
