// An install screen's live feed: its progress and log events for as long as it is mounted.
import { useEffect, useRef, useState } from "react";
import { listen, type UnlistenFn } from "../../bridge";
import type { InstallProgress } from "../../commands";

type ProgressEvent = "node-install-progress" | "velmarin-install-progress";
type LogEvent = "node-install-log" | "velmarin-install-log";

const NO_PROGRESS: InstallProgress = { percent: 0, message: "" };

/** Hands every log line to `onLog` and gives the latest progress, none before the first. */
export function useInstallEvents(progressEvent: ProgressEvent, logEvent: LogEvent, onLog: (line: string) => void): InstallProgress {
  const [progress, setProgress] = useState(NO_PROGRESS);
  const logHandler = useRef(onLog);
  logHandler.current = onLog;

  useEffect(() => {
    let mounted = true;
    const subscriptions: UnlistenFn[] = [];
    // A subscription may complete after the screen has gone: it is ended at once then, so that
    // no handler outlives the screen.
    const keep = (pending: Promise<UnlistenFn>) =>
      pending.then(
        (unlisten) => {
          if (mounted) subscriptions.push(unlisten);
          else unlisten();
        },
        // Without the subscription the screen still works; it only misses the live feed.
        () => undefined,
      );
    void keep(listen(progressEvent, ({ payload }) => setProgress({ percent: payload.percent, message: payload.message })));
    void keep(listen(logEvent, (message) => logHandler.current(message.payload)));
    return () => {
      mounted = false;
      for (const unlisten of subscriptions.splice(0)) unlisten();
    };
  }, [progressEvent, logEvent]);
  return progress;
}
