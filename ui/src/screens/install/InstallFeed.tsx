// The progress panel and the log box of an install screen, fed by its install events.
import { useEffect, useRef } from "react";
import type { LogEntry } from "../../store/appStore";

interface ProgressPanelProps {
  prefix: "nodeinstall" | "vlinstall";
  percent: number;
  /** What the status line shows; nothing when empty. */
  status: string;
}

/** Scrolls smoothly into view when it appears, which is when an install starts. */
export function ProgressPanel({ prefix, percent, status }: ProgressPanelProps) {
  const panel = useRef<HTMLDivElement>(null);
  useEffect(() => {
    panel.current?.scrollIntoView?.({ behavior: "smooth", block: "start" });
  }, []);
  return (
    <div className={`${prefix}-progress`} ref={panel}>
      {status !== "" && <div className={`${prefix}-progress-status`}>{status}</div>}
      <div className={`${prefix}-progress-bar-container`}>
        {percent > 0 ? (
          <div className={`${prefix}-progress-bar`} style={{ width: `${percent}%` }} />
        ) : (
          <div className={`${prefix}-progress-bar indeterminate`} />
        )}
      </div>
      {percent > 0 && <div className={`${prefix}-progress-percent`}>{percent}%</div>}
    </div>
  );
}

/** Keeps its newest line in sight. */
export function LogBox({ prefix, logs }: { prefix: "nodeinstall" | "vlinstall"; logs: readonly LogEntry[] }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (box.current) box.current.scrollTop = box.current.scrollHeight;
  }, [logs]);
  return (
    <div className={`${prefix}-logs`} ref={box}>
      {logs.map((entry, index) => (
        <div key={index} className={`${prefix}-log-entry ${entry.level}`}>
          {entry.message}
        </div>
      ))}
    </div>
  );
}

export function logEntry(level: LogEntry["level"], message: string): LogEntry {
  return { timestamp: Date.now(), level, message };
}
