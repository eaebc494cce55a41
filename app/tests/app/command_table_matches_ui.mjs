// node command_table_matches_ui.mjs TABLE_TOOL UI_DIR
//
// Holds the native command table (as TABLE_TOOL prints it) against the front end's map of the
// commands (COMMAND_ARGUMENTS in UI_DIR/src/commands.ts): the same command names, and for each
// the same argument keys in the same order with the same kinds. Prints every difference and
// exits 1 when there is one.
//
// The map is read from its source, not from the bundle, which keeps only what the page uses.
// The machine's Node.js may be too old to strip types itself, so the front end's own TypeScript
// compiler turns the file into JavaScript first; the file imports nothing, so it loads alone.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

const [tableTool, uiDirArgument] = process.argv.slice(2);
if (!tableTool || !uiDirArgument) {
  console.error("usage: node command_table_matches_ui.mjs TABLE_TOOL UI_DIR");
  process.exit(2);
}
const uiDir = path.resolve(uiDirArgument);

async function loadFrontEndArguments() {
  const ts = createRequire(path.join(uiDir, "package.json"))("typescript");
  const file = path.join(uiDir, "src", "commands.ts");
  const { outputText } = ts.transpileModule(readFileSync(file, "utf8"), {
    compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
    fileName: file,
  });
  const module = await import(`data:text/javascript;base64,${Buffer.from(outputText).toString("base64")}`);
  if (!module.COMMAND_ARGUMENTS) throw new Error(`${file} does not export COMMAND_ARGUMENTS`);
  // Object keys keep their insertion order, which is the order the arguments are listed in.
  return Object.fromEntries(
    Object.entries(module.COMMAND_ARGUMENTS).map(([name, args]) => [name, Object.entries(args)]),
  );
}

function describe(args) {
  return args.length === 0 ? "none" : args.map(([key, kind]) => `${key}: ${kind}`).join(", ");
}

const native = JSON.parse(execFileSync(tableTool, { encoding: "utf8" }));
const page = await loadFrontEndArguments();

const differences = [];
for (const name of Object.keys(native)) {
  if (!(name in page)) differences.push(`${name}: in the native table, missing from the front end's map`);
}
for (const name of Object.keys(page)) {
  if (!(name in native)) {
    differences.push(`${name}: in the front end's map, missing from the native table`);
  } else if (JSON.stringify(page[name]) !== JSON.stringify(native[name])) {
    differences.push(
      `${name}: the native table reads (${describe(native[name])}), the front end sends (${describe(page[name])})`,
    );
  }
}

if (differences.length > 0) {
  console.error(`The front end's command map and the native command table differ:\n  ${differences.join("\n  ")}`);
  process.exit(1);
}
console.log(`${Object.keys(native).length} commands agree in names, argument keys, order and kinds`);
