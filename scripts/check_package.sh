#!/usr/bin/env bash
# Builds the Debian package in build/ (or $BUILD_DIR) and checks it as an administrator would
# meet it: its version (the commit it is built from), compression, lintian (no errors), the
# hardening of the programs, control fields, installability (apt-get --simulate) and contents,
# the copyright file and the changelog, the desktop entry,
# the AppStream metadata, the MIME types and the manual pages; then the package unpacked into a temporary root: both programs'
# versions, shewhart-cli on the installed demo (fill, report, calc) and the window offscreen on
# the installed demo card (--screenshot), with nothing written into the unpacked installation.
# The build folder must be configured already (scripts/build.sh). The last line is the verdict;
# the exit status is 0 only when every check passed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}

step() { echo "--- $*"; }
fail() {
    echo "check_package: FAILED: $*" >&2
    echo "check_package: FAILED"
    exit 1
}
trap 'fail "command failed at line $LINENO: $BASH_COMMAND"' ERR

[ -f "$BUILD_DIR/CMakeCache.txt" ] || fail "$BUILD_DIR is not configured (run scripts/build.sh first)"
step "building the package"
# The build configures again first when the commit moved, so the version is read after it.
rm -f "$BUILD_DIR"/shewhart_*.deb
cmake --build "$BUILD_DIR" -j2 --target package >"$BUILD_DIR/package.log" 2>&1 ||
    { tail -20 "$BUILD_DIR/package.log"; fail "cmake --build $BUILD_DIR --target package"; }
version=$(sed -n 's/^#define SHEWHART_BUILD_VERSION "\(.*\)"$/\1/p' "$BUILD_DIR/generated/shewhart_version.h")
release=$(sed -n 's/^#define SHEWHART_VERSION "\(.*\)"$/\1/p' "$BUILD_DIR/generated/shewhart_version.h")
app_id=$(sed -n 's/^#define SHEWHART_APP_ID "\(.*\)"$/\1/p' "$BUILD_DIR/generated/shewhart_version.h")
[ -n "$version" ] && [ -n "$app_id" ] || fail "no version in $BUILD_DIR/generated/shewhart_version.h"
arch=$(dpkg --print-architecture)
deb="$BUILD_DIR/shewhart_${version}_${arch}.deb"
[ -f "$deb" ] || fail "$deb was not made"

step "version: $version"
# The release number, and in a git checkout the commit: a rebuild of a new commit is a newer
# package, never "already the newest version".
[[ "$version" =~ ^${release//./\\.}(\+git[0-9]{8}\.[0-9]{6}\.([0-9a-f]{7,}))?$ ]] ||
    fail "the version $version is not $release[+gitDATE.TIME.HASH]"
if git rev-parse --git-dir >/dev/null 2>&1; then
    head=$(git rev-parse HEAD)
    [ -n "${BASH_REMATCH[2]:-}" ] && [[ "$head" == "${BASH_REMATCH[2]}"* ]] ||
        fail "the version $version does not name the commit $head (configure the build again)"
    dpkg --compare-versions "$version" gt "$release" || fail "$version is not newer than $release"
fi

step "compression: xz"
members=$(ar t "$deb")
echo "$members"
grep -qx 'data.tar.xz' <<<"$members" || fail "the data is not xz-compressed"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root="$tmp/root"

step "control fields: dpkg-deb --info $deb"
dpkg-deb --info "$deb" >"$tmp/info"
cat "$tmp/info"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = shewhart ] || fail "Package is not shewhart"
[ "$(field Version)" = "$version" ] || fail "Version is not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is not $arch"
# Dependencies computed from the binaries (dpkg-shlibdeps), not written by hand.
depends=$(field Depends)
for lib in libqt6core6 libqt6widgets6 libqt6charts6 libqt6svg6 libc6; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

step "installable: apt-get --simulate install $deb"
# Every dependency must be known to apt (nothing installed: a simulation).
apt-get --simulate install "$(realpath "$deb")" >"$tmp/apt" 2>&1 || { cat "$tmp/apt"; fail "apt cannot install it"; }
grep -Eq "^Inst shewhart |shewhart is already the newest version" "$tmp/apt" ||
    { cat "$tmp/apt"; fail "apt would not install shewhart"; }
grep -E "^(Inst|Conf) shewhart " "$tmp/apt" || true

step "contents: dpkg-deb --contents"
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$tmp/contents"
expected=(
    /usr/bin/shewhart
    /usr/bin/shewhart-cli
    "/usr/share/applications/$app_id.desktop"
    "/usr/share/metainfo/$app_id.metainfo.xml"
    "/usr/share/mime/packages/$app_id.xml"
    "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    /usr/share/man/man1/shewhart.1.gz
    /usr/share/man/man1/shewhart-cli.1.gz
    /usr/share/doc/shewhart/help/index.html
    /usr/share/shewhart/demo/demo_x.crd2
    /usr/share/shewhart/demo/demo_gas.crd2
    /usr/share/shewhart/examples/xcard.crd2
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
expected+=(/usr/share/doc/shewhart/copyright /usr/share/doc/shewhart/changelog.gz)
for f in "${expected[@]}"; do
    grep -qxF "$f" "$tmp/contents" || fail "the package lacks $f"
done
chroms=$(grep -c '^/usr/share/shewhart/demo/chroms/.' "$tmp/contents" || true)
[ "$chroms" -eq "$(find examples/demo/chroms -type f | wc -l)" ] ||
    fail "the package holds $chroms demo chromatograms"
! grep -E '^/usr/(bin|share/shewhart)/.*(tst_|bench_|fuzz_)' "$tmp/contents" ||
    fail "the package holds test, benchmark or fuzz programs"
echo "$(wc -l <"$tmp/contents") entries, all expected ones present"

step "unpacking: dpkg-deb -x"
dpkg-deb -x "$deb" "$root"
for size in 16 22 24 32 48 64 128 256; do
    identify -format '%w %h %m\n' "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" |
        grep -qx "$size $size PNG" || fail "the ${size}x${size} icon is not a ${size}x${size} PNG"
done

step "copyright and changelog"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$root/usr/share/doc/shewhart/copyright" || fail "the copyright file is not machine-readable"
zcat "$root/usr/share/doc/shewhart/changelog.gz" | head -1 | grep -qF "shewhart ($version) " ||
    fail "the changelog does not name $version: $(zcat "$root/usr/share/doc/shewhart/changelog.gz" | head -1)"

step "hardening of the programs (dpkg-buildflags)"
for program in shewhart shewhart-cli; do
    elf=$root/usr/bin/$program
    # Read whole first: grep -q ending a pipe early would fail it under pipefail.
    header=$(readelf -hW "$elf")
    segments=$(readelf -lW "$elf")
    dynamic=$(readelf -dW "$elf")
    symbols=$(readelf -sW --dyn-syms "$elf")
    grep -q 'Type: *DYN' <<<"$header" || fail "$program is not position-independent"
    grep -q 'GNU_RELRO' <<<"$segments" || fail "$program has no read-only relocations"
    grep -Eq 'BIND_NOW|FLAGS.*\bNOW\b' <<<"$dynamic" || fail "$program is not bound at start"
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
    grep -Eq '__[a-z_]+_chk@' <<<"$symbols" || fail "$program has no fortified functions"
done
echo "PIE, RELRO, BIND_NOW, stack protector and fortified functions in both programs"

step "lintian (no errors)"
lintian --fail-on error "$deb" | tee "$tmp/lintian" ||
    fail "lintian finds errors"

step "desktop-file-validate"
desktop=$root/usr/share/applications/$app_id.desktop
desktop-file-validate "$desktop"
grep -qx 'Name=Карты Шухарта' "$desktop" || fail "the desktop entry's Name"
grep -qx 'Exec=shewhart %f' "$desktop" || fail "the desktop entry's Exec"
grep -q '^Categories=.*Science;.*Education;' "$desktop" || fail "the desktop entry's Categories"
grep -q '^MimeType=.*application/x-shewhart-card;.*application/x-shewhart-card-v1;' "$desktop" ||
    fail "the desktop entry's MimeType"

step "appstreamcli validate --no-net"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml"

step "MIME types: update-mime-database on the package's file alone"
mkdir -p "$tmp/mime/packages"
cp "$root/usr/share/mime/packages/$app_id.xml" "$tmp/mime/packages/"
XDG_DATA_DIRS="$tmp" update-mime-database "$tmp/mime" 2>&1 | tee "$tmp/mime.log"
[ ! -s "$tmp/mime.log" ] || fail "update-mime-database complained"
grep -q 'application/x-shewhart-card:\*\.crd2' "$tmp/mime/globs" || fail "no *.crd2 glob"
grep -q 'application/x-shewhart-card-v1:\*\.crd' "$tmp/mime/globs" || fail "no *.crd glob"
grep -q 'VANTELORSHUHARDCARD' "$tmp/mime/XMLnamespaces" || fail "no XML root element"

step "manual pages"
for page in shewhart shewhart-cli; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" \
        >"$tmp/$page.txt" 2>"$tmp/$page.err"
    [ ! -s "$tmp/$page.err" ] || { cat "$tmp/$page.err"; fail "man warns on $page(1)"; }
    grep -q "$page" "$tmp/$page.txt" || fail "$page(1) is empty"
done

# The unpacked programs run with the system's Qt, a home of their own and no display.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
export XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cli=$root/usr/bin/shewhart-cli
gui=$root/usr/bin/shewhart
demo=$root/usr/share/shewhart/demo
snapshot() { (cd "$root" && find . -printf '%p %s %T@ %m\n' | sort && find . -type f -exec sha1sum {} + | sort); }
snapshot >"$tmp/before"

step "versions"
[ "$("$cli" --version)" = "shewhart-cli $version" ] || fail "shewhart-cli --version: $("$cli" --version)"
[ "$("$gui" --version)" = "Карты Шухарта $version" ] || fail "shewhart --version: $("$gui" --version)"
echo "shewhart-cli $version, Карты Шухарта $version"

step "shewhart-cli on the installed demo: fill, report, calc"
work=$tmp/work
mkdir -p "$work"
"$cli" fill "$demo/demo_x.crd2" -o "$work/demo_x.crd2"
"$cli" report "$work/demo_x.crd2" -o "$work/demo_x.pdf"
head -c 5 "$work/demo_x.pdf" | grep -q '%PDF-' || fail "the report is not a PDF"
pdfinfo "$work/demo_x.pdf" | grep -qx "Producer: *Карты Шухарта $version" ||
    fail "the report's producer: $(pdfinfo "$work/demo_x.pdf" | grep Producer)"
"$cli" calc "$work/demo_x.crd2" --json >"$work/calc.json"
subgroups=$(grep -o '"SubGroupCount": *[0-9]*' "$work/calc.json" | grep -o '[0-9]*$')
[ "${subgroups:-0}" -ge 10 ] || fail "the filled demo has ${subgroups:-no} subgroups"
echo "demo filled: $subgroups subgroups, report $(stat -c %s "$work/demo_x.pdf") bytes"

step "the window offscreen on the installed demo card (--screenshot)"
timeout 120 "$gui" "$demo/demo_x.crd2" --tab=0 --size=1360x860 --screenshot="$work/window.png" \
    >"$work/gui.log" 2>&1 || { cat "$work/gui.log"; fail "shewhart --screenshot"; }
identify -format '%w %h %m\n' "$work/window.png" | grep -qx '1360 860 PNG' ||
    fail "the screenshot is not a 1360x860 PNG"
colors=$(identify -format '%k' "$work/window.png")
[ "$colors" -gt 50 ] || fail "the screenshot holds only $colors colours"
# The demo was opened from the user's copy, filled there.
copy="$XDG_DATA_HOME/Карты Шухарта/demo"
[ -f "$copy/demo_x.crd2" ] || fail "no copy of the demo in $copy"
[ "$(find "$copy/chroms" -type f | wc -l)" -eq "$chroms" ] || fail "the copy's chromatograms"
grep -q "$copy/demo_x.crd2" "$XDG_CONFIG_HOME/Tallyrix/Tallyrix.ini" ||
    fail "the copy is not the card opened (recent cards)"
echo "screenshot ${colors} colours; demo opened from $copy"

step "nothing written into the unpacked installation"
snapshot >"$tmp/after"
diff "$tmp/before" "$tmp/after" || fail "the installation changed"
[ ! -e "$root/usr/bin/Chroms" ] || fail "a Chroms folder was made beside the installed program"

trap - ERR
echo "check_package: OK ($(basename "$deb"))"
