# The build that scripts/kestrix and scripts/example run from (sourced, not run).
#   kx_build <name> <repo> <target>...
# sets kx_build_dir to the folder KX_PREBUILT names, used as it is; else to
# <repo>/build, set up (scripts/setup) when it has never been configured,
# configured only then or with other debug flags (ninja re-runs cmake itself
# when a CMakeLists changed), and brought up to date for the targets given.
# It says in one line that it builds first, and where, only when something is
# out of date, then shows the build tool's status line: in place on a terminal,
# a line a step otherwise (a log); what a failing step printed is shown whole.
#   KX_JOBS        parallel build jobs (default: all cores)
#   KX_DEBUG_FLAGS compiler flags of the Debug build (default -g)
#   KX_PREBUILT    a build folder to run from as it is, building nothing

kx_build() {
  local name=$1 repo=$2
  shift 2
  if [ -n "${KX_PREBUILT:-}" ]; then
    kx_build_dir=$(cd "$KX_PREBUILT" 2>/dev/null && pwd) || {
      echo "$name: KX_PREBUILT names no folder: $KX_PREBUILT" >&2
      return 1
    }
    return 0
  fi
  kx_build_dir=$repo/build
  local build=$kx_build_dir flags=${KX_DEBUG_FLAGS:--g} said=''
  if [ ! -f "$build/CMakeCache.txt" ]; then
    kx_say_building "$name" "$build"
    said=1
    "$repo/scripts/setup"
  fi
  if [ ! -f "$build/build.ninja" ] || ! grep -qxF "CMAKE_CXX_FLAGS_DEBUG:STRING=$flags" "$build/CMakeCache.txt" \
     || ! grep -qxF "CMAKE_C_FLAGS_DEBUG:STRING=$flags" "$build/CMakeCache.txt"; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_WERROR=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="$flags" -DCMAKE_C_FLAGS_DEBUG="$flags" >/dev/null
  fi
  # Ninja checks the sources at once; the word about building comes only with
  # the first step that does something. Its status line has a known form here,
  # whatever NINJA_STATUS the user's shell sets.
  NINJA_STATUS='[%f/%t] ' cmake --build "$build" -j "${KX_JOBS:-$(nproc)}" --target "$@" 2>&1 \
    | kx_show_build "$name" "$build" "$said" >&2
}

kx_say_building() { # <name> <build>
  echo "$1: building what it needs first, in $2 (the first time takes a while)" >&2
}

# The build tool's output on standard input: its own lines for nothing to do
# are dropped, its status lines ("[3/120] Building CXX object …") shown in
# place on a terminal (cut to its width, as ninja does there), every other
# line (a failing step's command and output) as it is.
kx_show_build() { # <name> <build> <said already>
  local name=$1 build=$2 said=$3 width='' pending='' line
  if [ -t 1 ]; then
    # stty asks the terminal on its standard input: here, the one written to.
    { width=$(stty size 2>/dev/null) && width=${width#* } || width=; } <&1
    case $width in '' | *[!0-9]* | 0 | 1) width=80 ;; esac
  fi
  while IFS= read -r line; do
    case $line in
      *"Re-checking globbed directories..." | "ninja: no work to do.") continue ;;
    esac
    if [ -z "$said" ]; then
      kx_say_building "$name" "$build" 2>&1
      said=1
    fi
    if [ -n "$width" ] && [[ $line =~ ^\[[0-9]+/[0-9]+\]\  ]]; then
      printf '\r\033[K%s' "${line:0:width-1}"
      pending=1
    else
      [ -z "$pending" ] || printf '\n'
      pending=
      printf '%s\n' "$line"
    fi
  done
  [ -z "$pending" ] || printf '\n'
}
