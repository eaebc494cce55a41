# Sourced by the scripts that build something before they run it.
#   configure_and_build PRESET [BUILD_ARGS...]   configures PRESET quietly, then builds it; the
#                                                arguments go to `cmake --build` (-j, --target)
#   build_preset PRESET [TARGET...]              sets the machine up, puts the project's Node.js
#                                                first on PATH and builds one preset (every target
#                                                when none is named), all of it quietly, two jobs
#                                                at a time

configure_and_build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" "${@:2}"
}

build_preset() {
  local preset=$1 targets=()
  if (($# > 1)); then targets=(--target "${@:2}"); fi
  scripts/setup tests
  source scripts/lib/node.sh
  use_node
  configure_and_build "$preset" -j 2 "${targets[@]}" >/dev/null
}
