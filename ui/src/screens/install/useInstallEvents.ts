// An install screen's live feed: its progress and log events for as long as it is mounted.
import { useEffect, useRef } from "react";
import { listen, type UnlistenFn } from "../../bridge";
import type { InstallProgress } from "../../commands";

type ProgressEvent = "node-install-progress" | "velmarin-install-progress";
type LogEvent = "node-install-log" | "velmarin-install-log";

export function useInstallEvents(
  progressEvent: ProgressEvent,
  logEvent: LogEvent,
  onProgress: (progress: InstallProgress) => void,
  onLog: (line: string) => void,
) {
  const handlers = useRef({ onProgress, onLog });
  handlers.current = { onProgress, onLog };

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
    void keep(listen(progressEvent, (message) => handlers.current.onProgress(message.payload)));
    void keep(listen(logEvent, (message) => handlers.current.onLog(message.payload)));
    return () => {
      mounted = false;
      for (const unlisten of subscriptions.splice(0)) unlisten();
    };
  }, [progressEvent, logEvent]);
}
