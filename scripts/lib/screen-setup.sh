# Sourced by the screenshot scripts: what they need installed, a virtual display, the demo service,
# and the processes they started, stopped at their end.

# The programs a picture is taken with; the missing ones are installed.
screen_packages=(xvfb xdotool imagemagick fonts-noto-cjk)
missing=()
for package in "${screen_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

# The processes started here, stopped by stop_started (the scripts' EXIT trap calls it).
pids=()
stop_started() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}

# Starts Xvfb with a screen of SIZE (WIDTHxHEIGHT) on a free-looking display, as DISPLAY.
start_display() {
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 "$1x24" >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=$display
  sleep 1
}

# Starts the demo service DEMO on PORT unless something answers there already.
start_demo() {
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$2") 2>/dev/null; then
    "$1" --port "$2" >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
  fi
}
