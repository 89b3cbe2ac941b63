#!/usr/bin/env bash
# Every C++ file the repository holds, formatted as .clang-format says: lists each one that is not (with
# what would change) and fails. `clang-format -i FILE` formats one.
#   format-check.sh CLANG_FORMAT SOURCE_DIR
set -euo pipefail
clang_format=$1
cd "$2"
git ls-files -z '*.cpp' '*.h' | xargs -0 "$clang_format" --dry-run --Werror
