#!/usr/bin/env bash
# Runs the client of a build on the default data set against the demo map service, tile server and satellite image
# server on loopback.
#
#   run-client.sh [BUILD_DIR [RUN_DIR [PARAMETER=VALUE...]]]
#
# BUILD_DIR (build/release) holds the client, the gesture library with the stroke library it loads, the intro
# program and the demo programs. RUN_DIR (BUILD_DIR/run) gets everything the run writes: the emulated device folder
# "device" with the staged data set (the build's own, see tools/CMakeLists.txt, or one made here) and the client's
# companions beside the client, the peers' port files and logs, and the temporary and cache files of the tools the
# staging calls. The device folder is made afresh on every run but for its registry and the client's user folder,
# which keep what a user chose and kept before (the intro's "Don't show again", the settings, my places). Each
# PARAMETER=VALUE after them is a start parameter of the client (dmep=demo_buses: the demo service's dynamic map of
# bus lines over the map).
#
# The client's serial GPS receiver reads the demo GPS feeder, which drives through the town on a pseudo-terminal
# that it names in the staged device description as the port COM7:. GPS=simulated (or the client's own
# simulategps=1) takes the client's simulated receiver instead, and no feeder runs. The map service, the tile
# server and the satellite image server listen on free ports of 127.0.0.1; their ports go into the staged private
# settings and skins before the client starts. A client that starts itself anew (a restart its settings ask for)
# goes on in the same run. When the client ends (closed, killed, or Ctrl+C) every peer is stopped, and so is the
# intro program when it still shows; the peers also end by themselves when this script is gone.
#
# Without a display the client runs headless for OSTREL_RUN_SECONDS (10) and saves its last screen as the PNG at
# OSTREL_SCREENSHOT (RUN_DIR/screen.png). OSTREL_CLIENT names a program to start instead of the staged client (with
# the same arguments and environment).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-build/release}" && pwd)
run_dir=${2:-$build_dir/run}
mkdir -p "$run_dir"
run_dir=$(cd "$run_dir" && pwd)
root="$run_dir/device"
app="$root/Program Files/Ostrel"
peer_wait_seconds=20
# The serial port the GPS feeder's line stands for.
gps_port=7

# The start parameters for the client: GPS=simulated becomes the client's own parameter for its simulated receiver.
client_args=()
feed_gps=1
for parameter in "${@:3}"; do
  case "$parameter" in
    GPS=simulated) client_args+=(simulategps=1); feed_gps= ;;
    GPS=*) echo "Unknown GPS receiver: $parameter (GPS=simulated takes the simulated one)" >&2; exit 2 ;;
    simulategps=*) client_args+=("$parameter"); feed_gps= ;;
    *) client_args+=("$parameter") ;;
  esac
done

client="$build_dir/src/app/Ostrel"
if [ -z "${OSTREL_CLIENT:-}" ] && [ ! -x "$client" ]; then
  echo "The client program is not part of this build: $client" >&2
  exit 1
fi
# What the client finds beside itself: the gesture library (which loads the stroke library beside it) and the
# intro program it starts.
companions=("$build_dir/gesture/libDravikGesture2.so" "$build_dir/gesture/libDravikStroke.so"
            "$build_dir/intro/VantlyDlg")
if [ -z "${OSTREL_CLIENT:-}" ]; then
  for companion in "${companions[@]}"; do
    if [ ! -f "$companion" ]; then
      echo "The client's companion is not part of this build: $companion" >&2
      exit 1
    fi
  done
fi
demo_programs=(ostrel-demo-service ostrel-demo-tiles ostrel-demo-images)
if [ -n "$feed_gps" ]; then demo_programs+=(ostrel-demo-gps); fi
for program in "${demo_programs[@]}"; do
  if [ ! -x "$build_dir/tools/$program" ]; then
    echo "The demo program is not part of this build: $build_dir/tools/$program" >&2
    exit 1
  fi
done

# Whatever the staging tools write for themselves stays inside the run folder.
export TMPDIR="$run_dir/tmp" XDG_CACHE_HOME="$run_dir/cache"
mkdir -p "$TMPDIR" "$XDG_CACHE_HOME"

# A fresh device folder on every run: the data set as made, the client and its companions beside it. The build's
# own copy of the set ("data/default", whole once "data/default.made" is there) is copied; a build without one has
# it made here. The registry and the client's user folder stay: they hold the choices and the places of the user's
# earlier runs (the user folder of the data set only serves a first run).
user_dir="$app/usrZov"
kept_user="$run_dir/usrZov.kept"
rm -rf "$kept_user"
if [ -d "$user_dir" ]; then mv "$user_dir" "$kept_user"; fi
if [ -d "$root" ]; then
  find "$root" -mindepth 1 -maxdepth 1 ! -name registry.txt -exec rm -rf {} +
fi
mkdir -p "$app"
if [ -f "$build_dir/data/default.made" ]; then
  cp -a "$build_dir/data/default/." "$app/"
else
  bash "$here/make-default-data.sh" "$app"
fi
if [ -d "$kept_user" ]; then
  rm -rf "$user_dir"
  mv "$kept_user" "$user_dir"
fi
# The phone's contacts: a few made-up ones, readable by the user only as the phone writes them.
install -m 600 "$here/demo-contacts.csv" "$root/contacts.csv"
for companion in "${companions[@]}"; do
  if [ -f "$companion" ]; then cp "$companion" "$app/"; fi
done
if [ -z "${OSTREL_CLIENT:-}" ]; then
  cp "$client" "$app/"
  client="$app/Ostrel"
else
  client=$OSTREL_CLIENT
fi

peer_pids=()
client_pid=
client_group=
stop_all() {
  trap - EXIT INT TERM HUP
  if [ -n "$client_pid" ] && kill -0 "$client_pid" 2>/dev/null; then
    kill -TERM "$client_pid" 2>/dev/null || true
    wait "$client_pid" 2>/dev/null || true
  fi
  # The programs the client started (the intro, when the user has not closed it) are in its process group: asked to
  # end, and killed when they have not within 5 s.
  if [ -n "$client_group" ] && kill -TERM -- "-$client_group" 2>/dev/null; then
    for _ in $(seq 50); do kill -0 -- "-$client_group" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$client_group" 2>/dev/null || true
  fi
  local pid
  for pid in "${peer_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  # They end within a poll of theirs; one that does not is killed after 5 s.
  for pid in "${peer_pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The peers, watching this script: they end when it is gone, however it ends.
start_peer() { # program name [option...]
  rm -f "$run_dir/$2.port"
  "$build_dir/tools/$1" --port-file "$run_dir/$2.port" --parent $$ "${@:3}" 2> "$run_dir/$2.log" < /dev/null &
  peer_pids+=($!)
}
start_peer ostrel-demo-service service
start_peer ostrel-demo-tiles tiles
start_peer ostrel-demo-images images
# The handset has a serving cell, so that the first session's look-up of its position ends at once (the demo has no
# tracking service to ask). Written before the GPS feeder adds its line.
echo "servingCell=262,1,4711,1002" >> "$root/device.ini"
if [ -n "$feed_gps" ]; then
  start_peer ostrel-demo-gps gps --device-description "$root/device.ini" --serial-port "$gps_port"
fi

# The port a peer wrote, once it is there; fails when the peer ends or the time is over.
read_port() { # name pid
  local port deadline=$((SECONDS + peer_wait_seconds))
  while [ $SECONDS -lt $deadline ]; do
    if [ -f "$run_dir/$1.port" ]; then
      read -r port < "$run_dir/$1.port" || true
      if [[ "$port" =~ ^[0-9]+$ ]]; then
        echo "$port"
        return 0
      fi
    fi
    if ! kill -0 "$2" 2>/dev/null; then
      echo "The demo $1 ended before it listened; its log: $run_dir/$1.log" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "The demo $1 wrote no port within $peer_wait_seconds s; its log: $run_dir/$1.log" >&2
  return 1
}
service_port=$(read_port service "${peer_pids[0]}")
tiles_port=$(read_port tiles "${peer_pids[1]}")
images_port=$(read_port images "${peer_pids[2]}")
# The feeder's port file names the serial port once the device description names its line.
if [ -n "$feed_gps" ]; then read_port gps "${peer_pids[3]}" > /dev/null; fi

# The ports go into the staged private settings: the map service's, and the tile server as both tile hosts.
settings="$app/peloxmc_prv.ini"
set_setting() { # key value
  local kept
  kept=$(grep -v "^$1=" "$settings" || true)
  printf '%s\n%s=%s\n' "$kept" "$1" "$2" | sed '/^$/d' > "$settings"
}
set_setting port "$service_port"
set_setting tileprimaryhost 127.0.0.1
set_setting tilealternatehost 127.0.0.1
set_setting tileport "$tiles_port"
set_setting tilesecondport "$tiles_port"
# The satellite pictures come from the demo image server: its port goes into the staged skins' address.
for skin_file in "$app"/skins/*/mappanel.all.prop; do
  sed -i "s|^SATIMAGE=127\.0\.0\.1:[0-9]*/|SATIMAGE=127.0.0.1:$images_port/|" "$skin_file"
done
echo "Demo map service on 127.0.0.1:$service_port, demo tile server on 127.0.0.1:$tiles_port, demo image server on" \
  "127.0.0.1:$images_port (logs in $run_dir)"
if [ -n "$feed_gps" ]; then
  echo "Demo GPS receiver driving through the town on the serial port COM$gps_port: (its log: $run_dir/gps.log)"
else
  echo "The client's simulated GPS receiver (no demo GPS receiver)"
fi

display=${OSTREL_DISPLAY:-}
if [ -z "$display" ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then display=window; else display=headless; fi
fi
if [ "$display" = headless ]; then
  export OSTREL_RUN_SECONDS=${OSTREL_RUN_SECONDS:-10}
  export OSTREL_SCREENSHOT=${OSTREL_SCREENSHOT:-$run_dir/screen.png}
  echo "No display: the client runs headless for $OSTREL_RUN_SECONDS s and saves its screen as $OSTREL_SCREENSHOT"
fi

# The client started anew by the one that ended (a restart asked for in its settings): the process of the client's
# group running a program of the client's name, once a process of its group, none when there is none.
restarted_client() {
  local stat line fields pid name
  for stat in /proc/[0-9]*/stat; do
    read -r line 2> /dev/null < "$stat" || continue
    pid=${line%% *}
    # The fields after the name in brackets: state, parent, group.
    read -ra fields <<< "${line##*) }"
    [ "${fields[2]}" = "$client_group" ] && [ "${fields[0]}" != Z ] || continue
    if read -r name 2> /dev/null < "/proc/$pid/comm" && [ "$name" = Ostrel ]; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}

export OSTREL_DEVICE_ROOT="$root" OSTREL_DISPLAY="$display"
# In a process group of its own, which the programs it starts join.
setsid "$client" UNZIPPEDRES=1 "${client_args[@]}" < /dev/null &
client_pid=$!
client_group=$client_pid
status=0
wait "$client_pid" || status=$?
client_pid=
# A restarted client is no child of this script: the run goes on until it (and any it restarts in turn) has ended.
while [ "$status" = 0 ] && restarted=$(restarted_client); do
  echo "The client started anew (process $restarted)"
  while [ "$(restarted_client)" = "$restarted" ]; do sleep 0.2; done
done
exit "$status"
