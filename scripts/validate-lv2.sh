#!/usr/bin/env bash
# Validates the built LV2 bundle's data against the installed LV2 schemas (lv2_validate from
# lv2-dev, which runs sord_validate from sordi). Fails on any error or warning.
# Usage: scripts/validate-lv2.sh [bundle folder]   (default: the Release build's Kestrin.lv2)
set -euo pipefail
bundle=${1:-"$(dirname "$0")/../build/Kestrin_artefacts/Release/LV2/Kestrin.lv2"}
command -v lv2_validate > /dev/null || { echo "lv2_validate not found (Debian package lv2-dev)"; exit 1; }
report=$(lv2_validate "$bundle"/*.ttl 2>&1 || true)
summary=$(grep -E "^Found [0-9]+ errors" <<<"$report" || true)
if [ -z "$summary" ] || ! grep -q "^Found 0 errors" <<<"$summary" || grep -q "^warning" <<<"$report"; then
    grep -A4 -E "^(error|warning)" <<<"$report" || true
    echo "${summary:-lv2_validate gave no summary}"
    exit 1
fi
echo "lv2_validate: $summary"
