#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Brings the interface translation files in resources/translations/ in step
# with the sources: new texts are added unfinished, texts gone from the
# sources are dropped, translations already made are kept. Then translate the
# unfinished texts (Qt Linguist, or any editor), remove their
# type="unfinished", and check:
#   scripts/update-translations.sh            update every translated language
#   scripts/update-translations.sh --check    only list texts without translation
# Needs lupdate (qttools5-dev-tools) and python3; the build runs lrelease.
set -euo pipefail
cd "$(dirname "$0")/.."
command="update"
[[ "${1:-}" == "--check" ]] && command="check"
status=0
for language in German; do
  python3 scripts/translations.py "$command" "$language" || status=1
done
exit $status
