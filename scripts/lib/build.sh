# Sourced by the scripts that build something before they run it: sets the machine up, puts the
# project's Node.js first on PATH and builds one preset, all of it quietly, two jobs at a time.
#   build_preset PRESET [TARGET...]      (every target of the preset when none is named)

build_preset() {
  local preset=$1 targets=()
  if (($# > 1)); then targets=(--target "${@:2}"); fi
  scripts/setup tests
  source scripts/lib/node.sh
  use_node
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j 2 "${targets[@]}" >/dev/null
}
