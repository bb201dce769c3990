#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test KelvamarOBRAS.
# Idempotent: packages already present are left as they are.
set -euo pipefail

PKGS=(
  g++ cmake ninja-build ccache lld pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-charts-dev qt6-pdf-dev libgl-dev
  qt6-translations-l10n
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  libssl-dev libcurl4-openssl-dev libarchive-dev libfreexl-dev libxlsxwriter-dev libmuparser-dev
  libgmime-3.0-dev
  libxml2-dev
  libical-dev
  libqt6sql6-odbc unixodbc libsqliteodbc
  libgtest-dev libgmock-dev libbenchmark-dev libxml2-utils
  python3 python3-aiosmtpd
  xvfb xauth x11-utils imagemagick p7zip-full
  fonts-dejavu-core poppler-utils
)

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Refresh the package lists once when they are missing or older than a day.
if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -mtime -1 2>/dev/null | head -1)" ]; then
  $SUDO apt-get update -qq
fi
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
