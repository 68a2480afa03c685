#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need.
set -euo pipefail
PACKAGES=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  qtkeychain-qt6-dev libqt6keychain1 qt6-translations-l10n gnome-keyring
  firebird-dev libfbclient2 firebird3.0-server firebird3.0-utils
  libmuparser-dev libgtest-dev libcli11-dev
  fonts-dejavu-core xvfb xauth x11-utils
  dbus-daemon avahi-daemon
  time iproute2 locales tzdata
  dpkg-dev lintian desktop-file-utils appstream librsvg2-bin xdotool systemd
  clang-16 libclang-rt-16-dev llvm-16
)
# The locales the tests run the programs under: UTF-8 ones (tests/cli/CliGoldenDb_test.cpp) and a
# Windows-1251 one (tests/fb/FbUserNameLimit_test.cpp).
LOCALES=(de_DE.UTF-8 bg_BG.UTF-8 bg_BG.CP1251)
install_locales() {
  local locale installed
  installed="$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d -- '-')"
  for locale in "${LOCALES[@]}"; do
    grep -qx "$(echo "$locale" | tr 'A-Z' 'a-z' | tr -d -- '-')" <<<"$installed" ||
      localedef -i "${locale%%.*}" -f "${locale#*.}" "$locale"
  done
}
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  install_locales
  echo "All packages present"
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
# Daemons among the packages (the Firebird server, avahi-daemon) are started by the project's
# own scripts and tests, not by the package installation: without a service manager their
# start-up at install time can fail the install.
policy=/usr/sbin/policy-rc.d
own_policy=""
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' > "$policy"
  chmod 755 "$policy"
  own_policy=1
fi
trap '[ -z "$own_policy" ] || rm -f "$policy"' EXIT
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_locales
