// The mirror choice of an install screen: a heading with the speed-test button, then a loading
// line or one row per mirror with its selection mark, "fastest" badge and latency.
import { Loader2 } from "lucide-react";
import { useTranslation } from "react-i18next";
import type { MirrorOption } from "../../store/appStore";
import { latencyLabel, type SpeedTest } from "./mirrors";

interface MirrorSectionProps {
  /** "nodeinstall" or "vlinstall": the screen's class prefix. */
  prefix: "nodeinstall" | "vlinstall";
  titleKey: string;
  mirrors: readonly MirrorOption[];
  isLoading: boolean;
  selectedUrl: string | undefined;
  onSelect(mirror: MirrorOption): void;
  speed: SpeedTest;
  installing: boolean;
  /** The product screen shows each mirror's address under its name. */
  showUrl: boolean;
}

export function MirrorSection(props: MirrorSectionProps) {
  const { prefix, mirrors, speed, installing, selectedUrl, showUrl } = props;
  const { t } = useTranslation();
  const section = prefix === "nodeinstall" ? "nodeinstall-mirror-section" : "vlinstall-mirrors";

  return (
    <div className={section}>
      <h3>
        {t(props.titleKey)}
        <button
          type="button"
          className={`${prefix}-speedtest-btn`}
          disabled={speed.testing || installing}
          onClick={() => void speed.runSpeedTest()}
        >
          {t(speed.testing ? "mirror.testing" : "mirror.testSpeed")}
        </button>
      </h3>
      {props.isLoading ? (
        <div className={`${prefix}-mirrors-loading`}>
          <Loader2 size={16} className="spin" />
          {t("mirror.loadingConfig")}
        </div>
      ) : (
        <div className={`${prefix}-mirror-list`}>
          {mirrors.map((mirror, index) => {
            const classes = [`${prefix}-mirror`];
            if (mirror.url === selectedUrl) classes.push("selected");
            if (mirror.url === speed.fastest) classes.push("fastest");
            const name = <span className={`${prefix}-mirror-name`}>{t(mirror.name)}</span>;
            return (
              <div
                // The address identifies a mirror; a second row with the same one still needs its own key.
                key={`${mirror.url}#${index}`}
                className={classes.join(" ")}
                onClick={() => {
                  if (!installing) props.onSelect(mirror);
                }}
              >
                <span className={`${prefix}-mirror-radio`} />
                {showUrl ? (
                  <div className="vlinstall-mirror-info">
                    {name}
                    <div className="vlinstall-mirror-url">{mirror.url}</div>
                  </div>
                ) : (
                  name
                )}
                {mirror.url === speed.fastest && (
                  <span className={`${prefix}-mirror-badge`}>{t("velmarinInstall.fastest")}</span>
                )}
                <span className={`${prefix}-mirror-latency`}>{latencyLabel(speed.speedResults, mirror.url, t)}</span>
              </div>
            );
          })}
        </div>
      )}
    </div>
  );
}
