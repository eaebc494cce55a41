# Sourced by the benchmark scripts: builds what they measure (the program optimised as a release
# build but drivable by WebKitWebDriver like the test build, the "bench" preset, and the bare
# WebKitGTK window it is held against) and runs one benchmark under a private Xvfb display with a
# throw-away home.
#   run_benchmark SCRIPT [ARGS...]      (SCRIPT in bench/)

source scripts/lib/build.sh

run_benchmark() {
  build_preset bench velmarinx velmarinx-invoke
  cc -O2 -o build-bench/bin/bare-webview bench/bare_webview.c $(pkg-config --cflags --libs webkit2gtk-4.1)

  # Each program gets a profile of its own from the benchmark; this home only keeps anything
  # else out of the user's folders.
  local home
  home="$(mktemp -d)"
  trap "rm -rf '$home'" EXIT
  export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config"
  unset VELMARINX_TEST_PROFILE

  xvfb-run -a -s "-screen 0 1280x1024x24" node "bench/$1" "${@:2}"
}
