// Reading the answers of the uninstall command.

/**
 * Whether the uninstall's summary reports warnings: a step that could not finish is listed
 * under a "Warnings:" heading after the result lines, and the command itself never fails.
 */
export function hasWarnings(summary: string): boolean {
  return summary.startsWith("Warnings:\n") || summary.includes("\nWarnings:\n");
}

/**
 * The part of an error text after its first ": ", which drops the action's name in front of
 * the cause; a text without one is kept whole.
 */
export function afterFirstColon(text: string): string {
  const at = text.indexOf(": ");
  return at === -1 ? text : text.slice(at + 2);
}
