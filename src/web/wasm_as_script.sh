#!/bin/sh
# wasm_as_script.sh MODULE.wasm SCRIPT.js: writes the module's bytes as a script that sets
# smrpowerWasmBase64, for a page opened from disk, which may not fetch the .wasm file itself.
set -eu
{
  printf 'var smrpowerWasmBase64 = "'
  base64 -w 0 "$1"
  printf '";\n'
} >"$2.part"
mv "$2.part" "$2"
