# Sourced by scripts/test: runs the command's phases one by one and prints, after each, one line
# with its wall time and the CPU time of everything it ran, so every log shows where the time went:
#
#   phase: build test: 412 s wall, 1630 s CPU (1490 s user + 140 s system)
#
# The CPU time is the shell's children's, from `times`: each phase's processes are waited for
# before its line, so they are all counted; a daemon a phase leaves behind is not.

# Sets children_user and children_system to the CPU seconds of every child this shell has waited
# for. It must run in this shell, not in a subshell, whose children would start from zero.
children_cpu_seconds() {
  local report line
  report=$(mktemp)
  times >"$report"
  { read -r line; read -r line; } <"$report"
  rm -f "$report"
  children_user=$(minutes_seconds "${line%% *}")
  children_system=$(minutes_seconds "${line##* }")
}

# "1m2.345s" -> "62.345"
minutes_seconds() {
  local text=${1%s}
  local minutes=${text%%m*} seconds=${text#*m}
  awk -v m="$minutes" -v s="$seconds" 'BEGIN { printf "%.3f", m * 60 + s }'
}

# phase NAME COMMAND [ARGS...]: runs the command, prints its line, and returns its status.
phase() {
  local name=$1
  shift
  local started=$EPOCHREALTIME status=0 user0 system0
  children_cpu_seconds
  user0=$children_user system0=$children_system
  "$@" || status=$?
  children_cpu_seconds
  awk -v name="$name" -v t0="$started" -v t1="$EPOCHREALTIME" -v status="$status" \
      -v u0="$user0" -v s0="$system0" -v u1="$children_user" -v s1="$children_system" \
      'BEGIN {
         u = u1 - u0; s = s1 - s0
         printf "phase: %s: %.0f s wall, %.0f s CPU (%.0f s user + %.0f s system)%s\n",
                name, t1 - t0, u + s, u, s, status == 0 ? "" : ", failed"
       }' >&2
  return "$status"
}
