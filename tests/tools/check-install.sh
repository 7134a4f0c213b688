#!/usr/bin/env bash
# Installs the build into throw-away homes and staging folders, checks what lands where, then
# uninstalls and checks that nothing is left, except a user's own and edited presets.
#   check-install.sh <build folder> <source folder>
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
export KESTRIN_BUILD_DIR=$build
fail() { echo "FAIL: $*"; failed=1; }
expect_file() { [ -f "$1" ] || fail "missing $1"; }
listing() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }

presets=("$source"/presets/*.K318Preset)
languages=(EN FR DE IT ES JA ZH)

# 1. The current user's install into ~/.local, with a preset of their own that shares a factory
#    preset's name.
export HOME=$work/home
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR DESTDIR
kestrin=$HOME/Documents/Orvane/Kestrin
mkdir -p "$kestrin/Presets"
echo "the user's own preset" > "$kestrin/Presets/Air.K318Preset"
bash "$source/scripts/install-plugins.sh" > "$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
# An install writes its generated files in the build folder, never in the clone it runs from.
[ ! -e "$source/kestrin.desktop" ] || fail "the install wrote kestrin.desktop into the source folder"

expect_file "$HOME/.vst3/Kestrin.vst3/Contents/x86_64-linux/Kestrin.so"
expect_file "$HOME/.lv2/Kestrin.lv2/manifest.ttl"
expect_file "$HOME/.lv2/Kestrin.lv2/libKestrin.so"
for program in Kestrin kestrin-render; do
    [ -x "$HOME/.local/bin/$program" ] || fail "$program is not an executable in ~/.local/bin"
done
grep -qx "Exec=\"$HOME/.local/bin/Kestrin\"" "$HOME/.local/share/applications/kestrin.desktop" \
    || fail "the desktop entry does not start ~/.local/bin/Kestrin"
expect_file "$HOME/.local/share/icons/hicolor/scalable/apps/kestrin.svg"
expect_file "$HOME/.local/share/doc/kestrin/LICENSE"
for lang in "${languages[@]}"; do
    expect_file "$kestrin/User Guides/Kestrin User Guide-$lang.pdf"
done
for preset in "${presets[@]}"; do
    name=$(basename "$preset")
    if [ "$name" = Air.K318Preset ]; then
        [ "$(cat "$kestrin/Presets/$name")" = "the user's own preset" ] || fail "the user's Air preset was overwritten"
    else
        cmp -s "$preset" "$kestrin/Presets/$name" || fail "factory preset $name not installed"
    fi
done
# The installed renderer reads an installed preset (it reads the library and never writes to it).
"$HOME/.local/bin/kestrin-render" --quiet --preset "$kestrin/Presets/Telephone.K318Preset" --response "$work/t.csv" \
    || fail "the installed renderer cannot use an installed preset"

# A second install over the first keeps the list complete, also for a file that an earlier
# version installed and this one does not.
printf 'an older version'"'"'s file\n' > "$HOME/.local/share/doc/kestrin/NEWS.old"
printf 'file\t%s\n' "$HOME/.local/share/doc/kestrin/NEWS.old" >> "$HOME/.local/share/kestrin/install-manifest.txt"
bash "$source/scripts/install-plugins.sh" > "$work/install2.log" 2>&1 || fail "reinstall failed"

echo "edited by the user" >> "$kestrin/Presets/De-Mud.K318Preset"
bash "$source/scripts/uninstall.sh" > "$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log"; exit 1; }
left=$(cd "$HOME" && find . -mindepth 1 ! -name .kestrin-presets.lock | LC_ALL=C sort)
expected=$(printf '%s\n' ./Documents ./Documents/Orvane ./Documents/Orvane/Kestrin ./Documents/Orvane/Kestrin/Presets \
           ./Documents/Orvane/Kestrin/Presets/Air.K318Preset ./Documents/Orvane/Kestrin/Presets/De-Mud.K318Preset)
[ "$left" = "$expected" ] || fail "after the uninstall the home holds:"$'\n'"$left"

# 2. A fresh home whose documents folder is renamed in ~/.config/user-dirs.dirs, as the plug-in
#    reads it: install and uninstall leave nothing but that set-up.
export HOME=$work/fresh
mkdir -p "$HOME/.config" "$HOME/Dokumente"
echo 'XDG_DOCUMENTS_DIR="$HOME/Dokumente"' > "$HOME/.config/user-dirs.dirs"
before=$(listing "$HOME")
bash "$source/scripts/install-plugins.sh" > "$work/install3.log" 2>&1 || fail "install into a fresh home failed"
expect_file "$HOME/Dokumente/Orvane/Kestrin/User Guides/Kestrin User Guide-EN.pdf"
expect_file "$HOME/Dokumente/Orvane/Kestrin/Presets/Telephone.K318Preset"
cmake "-DPREFIX=$HOME/.local" -P "$source/cmake/UninstallKestrin.cmake" > /dev/null || fail "uninstall from a fresh home failed"
[ "$(listing "$HOME")" = "$before" ] || fail "a fresh home keeps after the uninstall:"$'\n'"$(listing "$HOME")"

# 3. A packager's staged install under /usr: system folders, nothing in anyone's documents.
export HOME=$work/packager
mkdir -p "$HOME"
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr > "$work/stage.log" 2>&1 || { cat "$work/stage.log"; exit 1; }
expect_file "$stage/usr/lib/vst3/Kestrin.vst3/Contents/x86_64-linux/Kestrin.so"
expect_file "$stage/usr/lib/lv2/Kestrin.lv2/manifest.ttl"
expect_file "$stage/usr/bin/kestrin-render"
expect_file "$stage/usr/share/kestrin/presets/Telephone.K318Preset"
for lang in "${languages[@]}"; do
    expect_file "$stage/usr/share/doc/kestrin/Kestrin User Guide-$lang.pdf"
done
grep -qx 'Exec="/usr/bin/Kestrin"' "$stage/usr/share/applications/kestrin.desktop" || fail "staged desktop entry"
[ -z "$(listing "$HOME")" ] || fail "a staged install wrote into the home folder"
DESTDIR=$stage cmake -DPREFIX=/usr -P "$source/cmake/UninstallKestrin.cmake" > /dev/null || fail "staged uninstall failed"
[ -z "$(listing "$stage")" ] || fail "the staging folder keeps:"$'\n'"$(listing "$stage")"

[ $failed -eq 0 ] && echo "ok: installed, checked and uninstalled in a user's home, a fresh home and a staging folder"
exit $failed
