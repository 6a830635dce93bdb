#!/usr/bin/env bash
# Opens a large model through the program, as a person would: the reference back end serves it as
# the demo machine, the app (offscreen, Mesa's software GL) taps "Try the demo", waits until the
# model stands framed, closes the demo note, taps its centre, orbits it and takes screenshots. Reports the script's own figures
# (tap to framed in wall time, the longest frame on the way; the first tap on the model, beside
# the UI tap before it) and the app's resident size, sampled every 100 ms: before the tap, its
# peak, and steady once the model was orbited.
#
#   bash scripts/open-large-machine.sh MODEL.glb WORKDIR [SCREEN]
#
# WORKDIR holds the server's and the app's data folders, the screenshots and the logs; it needs
# room for two copies of the model (the served one is a hard link where it can be, and the app
# keeps a copy). Build first (cmake --build --preset default).
set -euo pipefail
cd "$(dirname "$0")/.."
model=$(realpath "$1")
work=$(realpath -m "$2")
screen="${3:-1280x800}"
bin=build/default/bin
mkdir -p "$work/bundles/demo" "$work/server"
rm -rf "$work/app"
served="$work/bundles/demo/General_cratewise.glb"
ln -f "$model" "$served" 2>/dev/null || cp "$model" "$served"

"$bin/partsview-server" --port 0 --data "$work/server" --bundles "$work/bundles" --seed >"$work/server.out" 2>"$work/server.log" &
server=$!
app=""
trap 'kill "$server" 2>/dev/null || true; [ -n "$app" ] && kill "$app" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q "listening on" "$work/server.out" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$work/server.log"; echo "the back end did not start" >&2; exit 1; }
  sleep 0.1
done
url=$(grep -o 'https://127.0.0.1:[0-9]*' "$work/server.out" | head -n 1)

cat >"$work/script.txt" <<EOF
frames 2
tap DemoButton
wait-log 3600 [RuntimeController] The model is framed.
screenshot $work/framed.png
wait-log 3600 [AssetBundleController] The machine is kept on this device
tap DemoClose
frames 2
tap $((${screen%x*} / 2)) $((${screen#*x} / 2))
frames 2
screenshot $work/tapped.png
drag $((${screen%x*} / 2)) $((${screen#*x} / 2)) $((${screen%x*} * 3 / 4)) $((${screen#*x} / 2)) 0.5
frames 2
screenshot $work/orbited.png
EOF

start=$(date +%s.%N)
"$bin/partsview" --offscreen --screen "$screen" --data-dir "$work/app" --backend "$url" --dashboard "$url" \
  --demo-bundles "$url" --ca-file "$work/server/ca.pem" --scene Login --script "$work/script.txt" >"$work/app.out" 2>&1 &
app=$!
before="" peak=0 last=0
while kill -0 "$app" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$app/status" 2>/dev/null || echo 0)
  [ -z "$before" ] && [ "${rss:-0}" -gt 0 ] && before=$rss
  [ "${rss:-0}" -gt "$peak" ] && peak=$rss
  [ "${rss:-0}" -gt 0 ] && last=$rss
  sleep 0.1
done
status=0
wait "$app" || status=$?
app=""
end=$(date +%s.%N)
grep -E "\[ScriptRunner\]|script line|too large|GetAssetBundle|framed|kept on this device" "$work/app.out" || true
# The figures: the longest frame from the tap to the model framed (the script's wait-log line),
# and the first tap on the model beside the tap that closed the note (a UI tap: what two frames
# cost with the model drawn, without a ray into it).
framed=$(grep -o '"\[RuntimeController\] The model is framed." after .*' "$work/app.out" | head -n 1 || true)
echo "opening: ${framed:-the model was not framed}"
echo "first tap on the model: $(grep -o 'line 8: the tap at .*' "$work/app.out" | head -n 1 | sed 's/^line 8: //' || true)"
echo "the note's close (a UI tap): $(grep -o 'line 6: the tap at .*' "$work/app.out" | head -n 1 | sed 's/^line 6: //' || true)"
echo "exit status $status after $(python3 -c "print(round($end - $start, 1))") s"
echo "resident: first sample $((before / 1024)) MiB, peak $((peak / 1024)) MiB, last (orbited) $((last / 1024)) MiB"
exit "$status"
