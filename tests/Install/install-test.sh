#!/usr/bin/env bash
# Installs the build into a scratch root and checks the XDG places, builds the Debian package,
# checks it with lintian (no errors), unpacks it into another scratch root and starts the
# packaged program with --version. The kit's late view modules of the unpacked package are
# loaded by <late view checker>, as the packaged program loads them from its own folder.
#   install-test.sh <build folder> <program built: yes|no> <applicationID> <callback scheme> <version> "<icon sizes>" <late view checker>
set -euo pipefail
build=$1 built=$2 id=$3 scheme=$4 version=$5 sizes=$6 late_view_check=$7

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
stop() {
    echo "FAIL: $*" >&2
    exit 1
}

[[ $built == yes ]] || stop "this build has no nuvlo-capture target: there is no program to install"
for tool in cmake cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || stop "$tool is missing (scripts/bootstrap installs it)"
done

module_folder=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/nuvlo-capture
embed_module=$module_folder/libwebengine-embeds.so
# The text recognition module, the one part of the program that links Tesseract.
recognition_module=$module_folder/libtext-recognition.so
# The kit's modules of views on large toolkits, each with the Qt library it alone links.
late_view_modules=(libkit-webview.so:libQt6WebEngineWidgets libkit-video.so:libQt6MultimediaWidgets
                   libkit-gpuview.so:libQt6OpenGLWidgets)

work=$(mktemp -d /tmp/nuvlo-install-test.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The width and height a PNG file's header gives, as "<w>x<h>".
png_size() {
    local header
    header=$(od -A n -t x1 -j 16 -N 8 "$1" | tr -d ' \n')
    echo "$((16#${header:0:8}))x$((16#${header:8:8}))"
}

# The value of a key in the [Desktop Entry] group of a desktop entry file.
entry_value() {
    sed -n "s/^$2=//p" "$1"
}

# Checks the installed tree under <root>/usr: file places, entry contents, icon sizes.
check_tree() {
    local root=$1 what=$2
    local usr=$root/usr share=$root/usr/share
    [[ -x $usr/bin/nuvlo-capture ]] || fail "$what: no executable usr/bin/nuvlo-capture"
    # The web engine module of embeds, where the program looks for it: beside its own folder.
    [[ -f $usr/bin/../$embed_module ]] || fail "$what: no web engine module usr/$embed_module"
    [[ -f $usr/bin/../$recognition_module ]] || fail "$what: no text recognition module usr/$recognition_module"
    local late
    for late in "${late_view_modules[@]}"; do
        [[ -f $usr/$module_folder/${late%%:*} ]] || fail "$what: no late view module usr/$module_folder/${late%%:*}"
    done

    local app=$share/applications/$id.desktop
    local upload=$share/applications/$id.upload.desktop
    local autostart=$share/$id/autostart/$id.desktop
    local entry
    for entry in "$app" "$upload" "$autostart"; do
        if [[ ! -f $entry ]]; then
            fail "$what: missing ${entry#"$root"/}"
            continue
        fi
        [[ $(entry_value "$entry" Type) == Application ]] || fail "$what: ${entry#"$root"/} is not an application entry"
    done
    # Every entry the installation puts anywhere, as the distribution's own checker reads it.
    local validated=0
    while IFS= read -r -d '' entry; do
        desktop-file-validate "$entry" || fail "$what: desktop-file-validate rejects ${entry#"$root"/}"
        validated=$((validated + 1))
    done < <(find "$root" -name '*.desktop' -print0)
    ((validated >= 3)) || fail "$what: only $validated desktop entries were found to validate"
    local metainfo=$share/metainfo/$id.metainfo.xml
    if [[ ! -f $metainfo ]]; then
        fail "$what: missing ${metainfo#"$root"/}"
    else
        # Offline: the screenshots' host is the deployment's, not reachable from a test machine.
        appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.log" 2>&1 ||
            { cat "$work/appstream.log"; fail "$what: appstreamcli rejects ${metainfo#"$root"/}"; }
        grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
            fail "$what: the metainfo does not name the desktop entry $id.desktop"
    fi
    if [[ -f $app ]]; then
        [[ $(entry_value "$app" Exec) == "/usr/bin/nuvlo-capture %u" ]] || fail "$what: application entry Exec is '$(entry_value "$app" Exec)'"
        # Both spellings of the scheme: the generic xdg-open looks the handler up as the URL spells it.
        [[ $(entry_value "$app" MimeType) == *"x-scheme-handler/${scheme,,};"* ]] || fail "$what: application entry does not handle ${scheme,,}:"
        [[ $(entry_value "$app" MimeType) == *"x-scheme-handler/$scheme;"* ]] || fail "$what: application entry does not handle $scheme:"
        [[ $(entry_value "$app" Icon) == "$id" ]] || fail "$what: application entry does not name the icon $id"
        [[ -z $(entry_value "$app" NoDisplay) ]] || fail "$what: application entry is hidden from the menus"
    fi
    if [[ -f $upload ]]; then
        [[ $(entry_value "$upload" Exec) == "/usr/bin/nuvlo-capture --upload %F" ]] || fail "$what: upload entry Exec is '$(entry_value "$upload" Exec)'"
        local types
        types=$(entry_value "$upload" MimeType)
        [[ $types == *"image/png;"* && $types == *"image/jpeg;"* ]] || fail "$what: upload entry does not offer PNG and JPEG images: $types"
        local type
        IFS=';' read -ra offered <<<"$types"
        for type in "${offered[@]}"; do
            [[ $type =~ ^image/[a-z0-9.+-]+$ ]] || fail "$what: upload entry offers '$type', not an image type"
        done
        [[ $(entry_value "$upload" NoDisplay) == true ]] || fail "$what: upload entry shows in the menus"
    fi
    if [[ -f $autostart ]]; then
        # Started at login without arguments, handling nothing.
        [[ $(entry_value "$autostart" Exec) == /usr/bin/nuvlo-capture ]] || fail "$what: autostart entry Exec is '$(entry_value "$autostart" Exec)'"
        [[ -z $(entry_value "$autostart" MimeType) ]] || fail "$what: autostart entry handles types"
    fi
    # Nothing starts the program for every user at login: that is each user's choice.
    [[ ! -e $root/etc/xdg/autostart ]] || fail "$what: installs into etc/xdg/autostart"

    local icons=$share/icons/hicolor
    grep -q '<svg' "$icons/scalable/apps/$id.svg" 2>/dev/null || fail "$what: no scalable icon $id.svg"
    local size png
    for size in $sizes; do
        png=$icons/${size}x${size}/apps/$id.png
        if [[ ! -f $png ]]; then
            fail "$what: missing icon ${png#"$root"/}"
        elif [[ $(png_size "$png") != "${size}x${size}" ]]; then
            fail "$what: ${png#"$root"/} is $(png_size "$png"), not ${size}x${size}"
        fi
    done
}

echo "== cmake --install into a scratch root"
DESTDIR=$work/destdir cmake --install "$build" --prefix /usr >"$work/install.log" || { cat "$work/install.log"; stop "cmake --install failed"; }
check_tree "$work/destdir" "cmake --install"

echo "== cpack -G DEB"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; stop "cpack failed"; }
debs=("$work"/package/nuvlo-capture_"$version"*.deb)
[[ -f ${debs[0]} ]] || { cat "$work/cpack.log"; stop "cpack made no nuvlo-capture_$version .deb"; }
deb=${debs[0]}
dpkg-deb --info "$deb"
[[ $(dpkg-deb --field "$deb" Package) == nuvlo-capture ]] || fail "the package is not named nuvlo-capture"
[[ $(dpkg-deb --field "$deb" Version) == "$version" ]] || fail "the package version is not $version"
# dpkg-shlibdeps filled in the packages of the linked libraries, beside the run-time packages no
# library names.
depends=$(dpkg-deb --field "$deb" Depends)
depended=$(tr ',|' '\n\n' <<<"$depends" | sed -E 's/^ +//; s/[ (].*//')
# A library's package may carry the t64 suffix of Debian 13's 64-bit time transition.
for package in libc6 libqt6core6 libqt6webenginewidgets6 libqt6multimediawidgets6 libqt6openglwidgets6 \
    tesseract-ocr-eng xdg-utils gstreamer1.0-plugins-base fonts-noto-color-emoji; do
    grep -qxE "${package//./\\.}(t64)?" <<<"$depended" || fail "the package does not depend on $package: $depends"
done
# The recognition's default languages and its script detection come with a plain install.
recommends=$(dpkg-deb --field "$deb" Recommends)
recommended=$(tr ',|' '\n\n' <<<"$recommends" | sed -E 's/^ +//; s/[ (].*//')
for package in tesseract-ocr-osd tesseract-ocr-chi-sim tesseract-ocr-chi-tra tesseract-ocr-fra tesseract-ocr-ita \
               tesseract-ocr-deu tesseract-ocr-spa tesseract-ocr-por; do
    grep -qxF "$package" <<<"$recommended" || fail "the package does not recommend $package: $recommends"
done

echo "== lintian"
if ! lintian --fail-on error --display-info "$deb"; then
    fail "lintian reports errors"
fi

echo "== the unpacked package"
root=$work/root
dpkg-deb -x "$deb" "$root"
check_tree "$root" ".deb"
program=$root/usr/bin/nuvlo-capture
# The packaged program finds every library on the system, never in the build folder.
if readelf -d "$program" | grep -E 'RPATH|RUNPATH'; then
    fail "the packaged program carries a library search path"
fi
if env -u LD_LIBRARY_PATH ldd "$program" | grep 'not found'; then
    fail "the packaged program links libraries the system does not have"
fi
# Qt WebEngine is the module's alone: the program maps it only when an embed shows.
if readelf -d "$program" | grep -E 'NEEDED.*libQt6WebEngine'; then
    fail "the packaged program links Qt WebEngine itself"
fi
# The folder the program looks in for the module, relative to its own (a UTF-16 string in it).
from_program=$(strings -a -el "$program" | grep -m1 -E '^/\.\./lib/.*/nuvlo-capture$' || true)
[[ -f $root/usr/bin$from_program/${embed_module##*/} ]] || fail "the packaged program looks for its web engine module in usr/bin$from_program"
module=$root/usr/$embed_module
if [[ -f $module ]]; then
    readelf -d "$module" | grep -q 'NEEDED.*libQt6WebEngineWidgets' || fail "the web engine module does not link Qt WebEngine"
    if env -u LD_LIBRARY_PATH ldd "$module" | grep 'not found'; then
        fail "the web engine module links libraries the system does not have"
    fi
fi
for late in "${late_view_modules[@]}"; do
    module=$root/usr/$module_folder/${late%%:*}
    [[ -f $module ]] || continue
    readelf -d "$module" | grep -q "NEEDED.*${late#*:}" || fail "${late%%:*} does not link ${late#*:}"
    if env -u LD_LIBRARY_PATH ldd "$module" | grep 'not found'; then
        fail "${late%%:*} links libraries the system does not have"
    fi
done
# The kit looks for its modules in the same folder as the web engine module of embeds (checked
# above from the program's own string); loaded from there, each is of the kit's version and
# makes its view.
env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
    "$late_view_check" "$root/usr/bin$from_program" || fail "the packaged late view modules do not load"
output=$(env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY "$program" --version) || fail "the packaged program --version failed"
echo "nuvlo-capture --version: $output"
[[ $output == *" $version" ]] || fail "the packaged program's --version does not end with $version: '$output'"

((failures == 0)) || stop "$failures check(s) failed"
echo "the installation and the package are complete"
