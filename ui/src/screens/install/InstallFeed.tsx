// The progress panel and the log box of an install screen, fed by its install events.
import { useEffect, useRef } from "react";
import type { LogEntry } from "../../store/appStore";
import { reveal } from "../reveal";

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

/**
 * Keeps its newest line in sight: scrolled to its end, and, while lines come in, within the
 * screen's column too, which an install's growing log would otherwise leave below the window's
 * edge. Lines it is first drawn with (a screen visited again) leave the column where it is.
 */
export function LogBox({ prefix, logs }: { prefix: "nodeinstall" | "vlinstall"; logs: readonly LogEntry[] }) {
  const box = useRef<HTMLDivElement>(null);
  const linesSeen = useRef(logs.length);
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    element.scrollTop = element.scrollHeight;
    // The box, not its last line, which may be taller than the column (an error quoting npm's
    // output): the box's end is its newest text. Lines arrive faster than a smooth scroll ends,
    // so each moves the column at once.
    if (logs.length > linesSeen.current) reveal(element, "auto");
    linesSeen.current = logs.length;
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
