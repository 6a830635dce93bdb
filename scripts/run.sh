#!/usr/bin/env bash
# The main job: the reference back end with seeded demo data on 127.0.0.1, and the app against it
# in a window. Installs what is missing and builds first. Extra arguments go to the app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

bin=build/default/bin
state="${PARTSVIEW_DEMO_DIR:-$HOME/.local/share/PartsView-demo}"
mkdir -p "$state/server"
# The build writes the demo machine's bundles into build/default/bundles/demo; the back end serves them.
bundles="$PWD/build/default/bundles"

port="${PARTSVIEW_PORT:-8443}"
"$bin/partsview-server" --port "$port" --data "$state/server" --bundles "$bundles" --seed \
  >"$state/server.out" 2>"$state/server.log" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q "listening on" "$state/server.out" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$state/server.log"; echo "run: the back end did not start" >&2; exit 1; }
  sleep 0.1
done
url=$(grep -o 'https://127.0.0.1:[0-9]*' "$state/server.out" | head -n 1)

python3 - "$state/server/seed.json" <<'PY'
import json, sys
seed = json.load(open(sys.argv[1]))
print(f"Back end ready. Sign in as {seed['email']} with password {seed['password']}")
print("or tap \"Try the demo\".")
PY

window=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display here; the window opens on a virtual one (xvfb-run)." >&2
  window=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
"${window[@]}" "$bin/partsview" --data-dir "$state/app" --backend "$url" --dashboard "$url" \
  --update-page "$url/app" --privacy-document "$url/SecurityAndPrivacy.pdf" --demo-bundles "$url" \
  --ca-file "$state/server/ca.pem" "$@"
