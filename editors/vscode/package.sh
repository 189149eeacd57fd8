#!/usr/bin/env bash
# Packages the VS Code extension into OUT_DIR/qv-language.vsix: the
# extension's files and the TextMate grammar of editors/textmate are copied
# to OUT_DIR, its npm packages installed there as package-lock.json pins
# them, and @vscode/vsce packs it.
# Usage: editors/vscode/package.sh OUT_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:?usage: package.sh OUT_DIR}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
cp "$here"/package.json "$here"/language-configuration.json "$here"/extension.js "$here"/README.md \
   "$here"/.vscodeignore "$here"/package-lock.json "$out"/
mkdir -p "$out/syntaxes"
cp "$here/../textmate/qv.tmLanguage.json" "$out/syntaxes/"
cd "$out"
node --check extension.js
npm ci --no-audit --no-fund --loglevel=error
npx --no-install vsce package --skip-license --allow-missing-repository --out qv-language.vsix
echo "$out/qv-language.vsix"
