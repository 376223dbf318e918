#!/bin/bash
# installer.exe PACKAGE /silent under Wine, with packages made by ardeno-pack,
# checked from the Linux side: installed bytes and dates, the log line by
# line, the registry (wine reg query), shortcuts (read through the shell by
# the driver); an update over it, the uninstaller, a portable installation
# on the removable drive E:, and damaged packages that must change nothing.
# Last, our own setup.exe (make package's win64 variant) installs the player
# and the clock tool through its starter and is uninstalled again.
#   installer-e2e.sh INSTALLER.EXE WINDRIVER.EXE ARDENO-PACK UNVANTLEV.EXE ARDENO-SETUP.EXE
set -euo pipefail
INSTALLER=$(realpath "$1")
DRIVER=$(realpath "$2")
PACK=$(realpath "$3")
UNINSTALLER=$(realpath "$4")
SETUP=$(realpath -m "$5")
[ -f "$SETUP" ] || { echo "FAIL: $SETUP is missing: make package (scripts/package.sh win64) builds it"; exit 1; }
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/wine-env.sh"
wine_start
BIN=$(dirname "$INSTALLER")
WORK=$(realpath -m "$BIN/../e2e/installer")
RUN="$ROOT/scripts/wine-run.sh"
export TZ=UTC
rm -rf "$WORK"
mkdir -p "$WORK/src" "$WORK/pkg"
C="$WINEPREFIX/drive_c"
E=$ARDENO_DRIVE_E
APP="$C/Program Files/E2E Product"
SHARED="$C/Program Files/Common Files/E2E Shared"

fail() { echo "FAIL: $*"; exit 1; }
hold_pid=
cleanup() { [ -n "$hold_pid" ] && kill "$hold_pid" 2>/dev/null || true; }
trap cleanup EXIT

# The installer removes its own file when it ends: each run gets a copy.
install() {  # package [args...] -> sets $status, output in $WORK/out.txt
    local copy="$WORK/run/installer.exe"
    mkdir -p "$WORK/run"
    cp "$INSTALLER" "$copy"
    status=0
    "$RUN" "$copy" "$@" >"$WORK/out.txt" 2>&1 || status=$?
}
reg_value() {  # key value -> data; the value "" is the key's default
    local select=(/v "$2") name=$2
    [ -z "$2" ] && select=(/ve) && name="(Default)"
    "$WINE64" reg query "$1" "${select[@]}" 2>/dev/null | tr -d '\r' |
        awk -v v="$name" '{ line = $0; sub(/^ +/, "", line) }
            index(line, v "    ") == 1 { line = substr(line, length(v) + 1); sub(/^ +REG_[A-Z_]+ */, "", line)
                                         print line; found = 1 } END { exit !found }'
}
expect_reg() {  # key value expected
    local got
    got=$(reg_value "$1" "$2") || fail "registry $1 [$2] is missing"
    [ "$got" = "$3" ] || fail "registry $1 [$2] is '$got', expected '$3'"
}
expect_no_key() { "$WINE64" reg query "$1" >/dev/null 2>&1 && fail "registry key $1 is still there" || true; }
expect_same() { cmp -s "$1" "$2" || fail "$2 differs from $1"; }
zpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }  # a Linux path as Wine sees it

MENU_WIN=$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' 'Common Programs' ||
    reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' 'Programs')
MENU_WIN="$MENU_WIN\\E2E Product"
MENU="$C/$(printf '%s' "${MENU_WIN#C:\\}" | tr '\\' '/')"
# A prefix used before holds what the last run installed: start clean.
reset_prefix() {
    rm -rf "$APP" "$SHARED" "$MENU" "$C/Program Files/Ardeno" "$C/E2E Damaged" "$C/escaped.txt" "$C/windows/UnVantleV.exe" "$E/E2E Portable"
    local key
    for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\E2E Product' 'HKCU\Software\E2E Product' \
        'HKCR\.e2ex' 'HKCR\e2exfile'; do
        "$WINE64" reg delete "$key" /f >/dev/null 2>&1 || true
    done
    "$WINE64" reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ardeno' /f >/dev/null 2>&1 || true
    for key in 'E2E Product' 'E2E Portable' 'E2E Damaged' 'Ardeno'; do
        "$WINE64" reg delete 'HKLM\Software\Nalbrook\Hestrel' /v "$key" /f >/dev/null 2>&1 || true
    done
    "$WINE64" reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs' /v 'C:\windows\UnVantleV.exe' \
        /f >/dev/null 2>&1 || true
}
reset_prefix

# --- the packaged files --------------------------------------------------
S=$WORK/src
head -c 1572864 /dev/urandom >"$S/big.bin"  # above 1 MiB, crosses many 4 KiB volumes
printf 'program\r\n' >"$S/app.exe"
mkdir -p "$S/2" && printf 'program, release 2\r\n' >"$S/2/app.exe"
printf 'packaged old\r\n' >"$S/old.txt"
printf 'packaged new\r\n' >"$S/new.txt"
printf 'packaged in use\r\n' >"$S/inuse.txt"
printf 'shared library\r\n' >"$S/shared.dll"
printf 'readme\r\n' >"$S/readme.txt"
printf 'helper\r\n' >"$S/helper.txt"
printf 'extra\r\n' >"$S/extra.txt"
printf 'portable\r\n' >"$S/tool.exe"
cp "$UNINSTALLER" "$S/UnVantle.exe"

python3 - "$S" "$WORK/pkg" <<'EOF'
import json, sys
src, out = sys.argv[1], sys.argv[2]
texts = [""] * 90
texts[0] = "%s Setup"
texts[14], texts[15] = "Administrator rights are needed.", "Log on as an administrator."
texts[31], texts[32], texts[33] = "Program folder", "Shared folder", "Menu folder"
texts[37] = "%s, %d%% of the free space"
for n, t in ((40, "Copying %s"), (41, "Shortcut %s"), (42, "Registry"), (43, "File types"),
             (44, "Removing old files")):
    texts[n] = t
texts[45], texts[47] = "%s is installed.", "Restart Windows to finish."
texts[50] = "Insert volume %d."
for n in range(59, 65):
    texts[n] = "uninstaller text %d" % n
texts[59], texts[65] = "Removes %s", "Uninstall %s"
texts[66], texts[67], texts[70] = "%s could not be installed.", "Go on?", "Check the folder."
texts[73], texts[74] = "Cannot copy %s.", "Cannot create the folder %s."

def script():
    b = bytes([0]) + b"HKEY_CURRENT_USER"
    b += bytes([1]) + b"Software\\E2E Product\0" + bytes([31])
    b += bytes([2]) + b"Folder\0" + bytes([4]) + b"%APPFOLDER%\\Data\0"
    b += bytes([2]) + b"Count\0" + bytes([5]) + (7).to_bytes(4, "little")
    b += bytes([0xFF, 0xFF])
    return b.hex()

def f(name, date="2026-12-01 10:00:00"):
    return {"source": src + "/" + name, "date": date}

base = {
    "texts": texts,
    "settings": {"publisherName": "Nalbrook Test", "publisherUrl": "https://nalbrook.example",
                 "productName": "E2E Product", "productVersion": "1.0", "releaseDay": "46363",
                 "appFolder": "%PROGRAMFILES%\\E2E Product",
                 "appCommonFolder": "%COMMONFILES%\\E2E Shared",
                 "appMenuFolder": "%PROGRAMSMENU%\\E2E Product"},
    "uninstaller": f("UnVantle.exe"),
}
main = dict(base, volumeSize=4096,
    files=[f("big.bin"), f("app.exe"), f("old.txt"), f("new.txt"), f("inuse.txt"), f("shared.dll"),
           f("readme.txt"), f("helper.txt"), f("extra.txt")],
    components=[
        {"name": "Main", "description": "the program", "userMayChange": False, "folders": [
            {"name": "%APPFOLDER%", "items": [
                {"copy": "big.bin"}, {"copy": "app.exe"}, {"copy": "old.txt", "replace": "newer"},
                {"copy": "new.txt", "replace": "newer"}, {"copy": "inuse.txt"}]},
            {"name": "%APPCOMMONFOLDER%", "items": [{"copy": "shared.dll"}]},
            {"name": "%APPMENU%", "items": [
                {"shortcut": "app.exe", "description": "Runs the app", "arguments": "--data %APPFOLDER%\\Data"},
                {"url": "https://nalbrook.example/e2e", "name": "E2E on the web", "icon": "app.exe",
                 "iconIndex": 2}]}]},
        {"name": "Docs", "description": "documents", "requires": ["Helper"], "folders": [
            {"name": "%APPFOLDER%", "folders": [{"name": "Docs", "items": [{"copy": "readme.txt"}]}]}]},
        {"name": "Helper", "description": "needed by Docs", "selected": False, "userMayChange": False,
         "folders": [{"name": "%APPFOLDER%", "items": [{"copy": "helper.txt"}]}]},
        {"name": "Extra", "description": "not chosen", "selected": False, "folders": [
            {"name": "%APPFOLDER%", "items": [{"copy": "extra.txt"}]}]}],
    registryScript=script(),
    fileTypes=[{"extension": ".e2ex", "description": "E2E document", "icon": "app.exe", "iconIndex": 1,
                "verbs": [{"verb": "open", "program": "app.exe", "command": "\"%1\""}]}],
    uninstall={"menuShortcut": True})
json.dump(main, open(out + "/main.json", "w"))

# Release 2: old.txt is gone from the package, and the old files go too.
update = dict(base, files=[f("2/app.exe", "2026-12-02 10:00:00")],
    components=[{"name": "Main", "description": "the program", "userMayChange": False, "folders": [
        {"name": "%APPFOLDER%", "items": [{"copy": "app.exe"}]}]}],
    update={"deleteOldFiles": True})
update["settings"] = dict(base["settings"], productVersion="2.0", releaseDay="46364")
json.dump(update, open(out + "/update.json", "w"))
# Only over release 46400 or later: refused over release 2 (46364).
later = dict(update, files=[f("app.exe", "2026-12-09 10:00:00")],
    update={"minimumRelease": 46400, "refusedTexts": ["Install release 3 first.", "", "Ask the publisher."]})
later["settings"] = dict(base["settings"], productVersion="4.0", releaseDay="46410")
json.dump(later, open(out + "/later.json", "w"))

portable = dict(base, files=[f("tool.exe")],
    components=[{"name": "Tool", "description": "", "folders": [
        {"name": "%APPFOLDER%", "folders": [{"name": "bin", "items": [{"copy": "tool.exe"}]}]},
        {"name": "%DESKTOP%", "items": [{"shortcut": "tool.exe"}]}]}],
    portable={"mode": 2, "markerRule": 2, "folder": "\\E2E Portable\\"})
portable["settings"] = dict(base["settings"], productName="E2E Portable")
json.dump(portable, open(out + "/portable.json", "w"))

# For the damaged copies: two files, one product of its own.
small = dict(base, files=[f("readme.txt"), f("big.bin")],
    components=[{"name": "Small", "description": "", "folders": [
        {"name": "%APPFOLDER%", "items": [{"copy": "readme.txt"}, {"copy": "big.bin"}]}]}])
small["settings"] = dict(base["settings"], productName="E2E Damaged", appFolder="C:\\E2E Damaged")
json.dump(small, open(out + "/small.json", "w"))
json.dump(dict(small, finish={"waitForDone": True}), open(out + "/windowed.json", "w"))
escape = dict(small, files=[{"source": src + "/readme.txt", "name": "..\\escaped.txt"}],
    components=[{"name": "Small", "description": "", "folders": [
        {"name": "%APPFOLDER%", "items": [{"copy": "..\\escaped.txt"}]}]}])
json.dump(escape, open(out + "/escape.json", "w"))
EOF
P=$WORK/pkg
for name in main update later portable small escape windowed; do
    # The builder reads back what it wrote, and refuses the escaping name:
    # the package is written all the same.
    "$PACK" build "$P/$name.json" "$P/$name.exe" >/dev/null 2>&1 || [ "$name" = escape ] ||
        fail "ardeno-pack build $name"
    [ -f "$P/$name.exe" ] || fail "no package $name"
done
[ -f "$P/main.005" ] || fail "the main package is not split into 4 KiB volumes"

# --- 1: the first installation ---------------------------------------------
mkdir -p "$APP"
printf 'installed earlier\r\n' >"$APP/old.txt"
touch -d '2001-01-01 00:00:00' "$APP/old.txt"
printf 'installed later\r\n' >"$APP/new.txt"
touch -d '2030-01-01 00:00:00' "$APP/new.txt"
printf 'running\r\n' >"$APP/inuse.txt"
SHARED_WIN='C:\Program Files\Common Files\E2E Shared\shared.dll'
"$WINE64" reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs' /v "$SHARED_WIN" /t REG_DWORD \
    /d 3 /f >/dev/null 2>&1
# Straight from Wine, so its output reaches the file while it runs and the
# process killed is the program itself.
"$WINE64" "$DRIVER" hold 'C:\Program Files\E2E Product\inuse.txt' 60 >"$WORK/hold.txt" 2>/dev/null &
hold_pid=$!
for _ in $(seq 50); do grep -q holding "$WORK/hold.txt" 2>/dev/null && break; sleep 0.1; done
grep -q holding "$WORK/hold.txt" || fail "the driver did not hold inuse.txt"
install "$(zpath "$P/main.exe")" /silent
# 3010 reaches the shell as 3010 mod 256.
[ "$status" = $((3010 % 256)) ] || fail "first installation ended with $status, expected 3010: $(cat "$WORK/out.txt")"
kill "$hold_pid" 2>/dev/null || true
wait "$hold_pid" 2>/dev/null || true
hold_pid=

for f in big.bin app.exe old.txt; do expect_same "$S/$f" "$APP/$f"; done
expect_same "$S/readme.txt" "$APP/Docs/readme.txt"
expect_same "$S/helper.txt" "$APP/helper.txt"
expect_same "$S/shared.dll" "$SHARED/shared.dll"
[ "$(cat "$APP/new.txt")" = $'installed later\r' ] || fail "the newer existing new.txt was replaced"
[ ! -e "$APP/extra.txt" ] || fail "a component that was not chosen was installed"
[ "$(date -r "$APP/big.bin" '+%F %T')" = "2026-12-01 10:00:00" ] || fail "big.bin has date $(date -r "$APP/big.bin")"
[ "$(date -r "$APP/old.txt" '+%F %T')" = "2026-12-01 10:00:00" ] || fail "old.txt kept its old date"
[ "$(cat "$APP/inuse.txt")" = $'running\r' ] || fail "the file in use was changed"
pending=$(ls "$APP" | grep -i '^vnt' || true)
[ -n "$pending" ] && expect_same "$S/inuse.txt" "$APP/$pending" || fail "no vnt file waits beside inuse.txt"
"$WINE64" reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations \
    2>/dev/null | tr -d '\r' >"$WORK/pending.txt" || true
grep -qi "$pending" "$WORK/pending.txt" || fail "no pending rename names $pending"

# The log, line by line.
LOG_WIN='C:\Program Files\E2E Product\Vantle.log'
WINDOWS_WIN='C:\windows'
[ -f "$C/windows/UnVantleV.exe" ] || fail "the uninstaller is not in the Windows folder"
python3 - "$APP/Vantle.log" "$MENU_WIN" <<'EOF' || fail "the installation log differs (above)"
import sys, difflib
log, menu = sys.argv[1], sys.argv[2]
app, shared = "C:\\Program Files\\E2E Product", "C:\\Program Files\\Common Files\\E2E Shared"
title = "Nalbrook Test E2E Product 1.0"
want = ["; Quorvex Installation Log", "; Please do not delete or alter this file.",
        "; It is needed whenever you want to update or uninstall " + title,
        "; Written by the Ardeno installer.", "; Its uninstaller reads it: UnVantle.exe \"<this file>\"",
        "1", title, "2026", "12", "7", "Nalbrook Test", "E2E Product", "1.0",
        "Removes %s"] + ["uninstaller text %d" % n for n in range(60, 65)] + [
        "", "3", "%APPFOLDER%", "Program folder", app, "%APPCOMMONFOLDER%", "Shared folder", "*" + shared,
        "%APPMENU%", "Menu folder", menu, "4", "Main", "S", "Docs", "S", "Helper", "R", "Extra", "",
        "C:\\windows\\UnVantleV.exe"] + [app + "\\" + f for f in ("big.bin", "app.exe", "old.txt", "new.txt",
        "inuse.txt")] + [shared + "\\shared.dll", app + "\\Docs\\readme.txt", app + "\\helper.txt",
        menu + "\\app.lnk", menu + "\\Uninstall E2E Product.lnk", menu + "\\E2E on the web.url", "%%%"]
uninstall = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\E2E Product\t"
registry = ["HKEY_CURRENT_USER\\Software\\E2E Product\t" + v for v in ("*", "Count", "Folder")] + [
    "HKEY_LOCAL_MACHINE\\Software\\Nalbrook\\Hestrel\tE2E Product"] + [uninstall + v for v in (
    "DisplayName", "DisplayVersion", "EstimatedSize", "HelpLink", "InstallDate", "InstallLocation", "NoModify",
    "NoRepair", "Publisher", "UninstallString", "URLInfoAbout", "URLInfoUpdate")]
want += sorted(registry, key=str.lower) + ["%%%"]
want += [".e2ex", "", "E2E document", "", app + "\\app.exe,1", "open", "", "\"" + app + "\\app.exe\" \"%1\"",
         "%", "%%%", "%%%"]
got = open(log, "rb").read().decode("cp1252").split("\r\n")
if got[-1] == "":
    got.pop()
if got != want:
    sys.stdout.writelines(difflib.unified_diff([l + "\n" for l in want], [l + "\n" for l in got], "expected", "log"))
    sys.exit(1)
EOF

# The registry.
expect_reg 'HKLM\Software\Nalbrook\Hestrel' 'E2E Product' "$LOG_WIN"
U='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\E2E Product'
expect_reg "$U" DisplayName 'Nalbrook Test E2E Product 1.0'
expect_reg "$U" UninstallString "$WINDOWS_WIN\\UnVantleV.exe \"$LOG_WIN\""
expect_reg "$U" NoModify 0x1
expect_reg "$U" NoRepair 0x1
expect_reg "$U" InstallLocation 'C:\Program Files\E2E Product'
expect_reg "$U" DisplayVersion 1.0
expect_reg "$U" Publisher 'Nalbrook Test'
expect_reg "$U" HelpLink 'https://nalbrook.example'
expect_reg "$U" InstallDate "$(date +%Y%m%d)"
size=$(( $(cat "$S"/{big.bin,app.exe,old.txt,new.txt,inuse.txt,shared.dll,readme.txt,helper.txt} | wc -c) / 1024 ))
expect_reg "$U" EstimatedSize "$(printf '0x%x' "$size")"
expect_reg 'HKCU\Software\E2E Product' Folder 'C:\Program Files\E2E Product\Data'
expect_reg 'HKCU\Software\E2E Product' Count 0x7
expect_reg 'HKCR\.e2ex' '' e2exfile
expect_reg 'HKCR\e2exfile\shell\open\command' '' '"C:\Program Files\E2E Product\app.exe" "%1"'
expect_reg 'HKCR\e2exfile\DefaultIcon' '' 'C:\Program Files\E2E Product\app.exe,1'
D='HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs'
expect_reg "$D" "$SHARED_WIN" 0x4
expect_reg "$D" "$WINDOWS_WIN\\UnVantleV.exe" 0x1

# The shortcuts, read back through the shell.
"$RUN" "$DRIVER" lnk "$MENU_WIN\\app.lnk" | tr -d '\r' >"$WORK/lnk.txt" || fail "app.lnk cannot be read"
grep -qx 'target=C:\\Program Files\\E2E Product\\app.exe' "$WORK/lnk.txt" || fail "app.lnk: $(cat "$WORK/lnk.txt")"
grep -qx 'arguments=--data C:\\Program Files\\E2E Product\\Data' "$WORK/lnk.txt" || fail "app.lnk arguments"
grep -qx 'folder=C:\\Program Files\\E2E Product' "$WORK/lnk.txt" || fail "app.lnk working folder"
grep -qx 'description=Runs the app' "$WORK/lnk.txt" || fail "app.lnk description"
"$RUN" "$DRIVER" lnk "$MENU_WIN\\Uninstall E2E Product.lnk" | tr -d '\r' >"$WORK/unlnk.txt" ||
    fail "the uninstall shortcut cannot be read"
grep -qx "target=C:\\\\windows\\\\UnVantleV.exe" "$WORK/unlnk.txt" || fail "uninstall shortcut: $(cat "$WORK/unlnk.txt")"
grep -qx "arguments=\"$(printf '%s' "$LOG_WIN" | sed 's/\\/\\\\/g')\"" "$WORK/unlnk.txt" ||
    fail "uninstall shortcut arguments: $(cat "$WORK/unlnk.txt")"
printf '[InternetShortcut]\r\nURL=https://nalbrook.example/e2e\r\nIconFile=C:\\Program Files\\E2E Product\\app.exe\r\nIconIndex=2\r\n' >"$WORK/url.txt"
expect_same "$WORK/url.txt" "$MENU/E2E on the web.url"
echo "installer e2e: first installation checked"

# --- 2: an update that drops a file and deletes the old files ----------------
install "$(zpath "$P/update.exe")" /silent
[ "$status" = 0 ] || fail "the update ended with $status: $(cat "$WORK/out.txt")"
[ ! -e "$APP/old.txt" ] || fail "the update kept old.txt although the package deletes old files"
expect_same "$S/2/app.exe" "$APP/app.exe"
[ "$(date -r "$APP/app.exe" '+%F %T')" = "2026-12-02 10:00:00" ] || fail "app.exe has not the update's date"
expect_reg 'HKLM\Software\Nalbrook\Hestrel' 'E2E Product' "$LOG_WIN"
grep -qx $'2\\.0\r' "$APP/Vantle.log" || fail "the update's log names no release 2.0"
# The old shared library is released, not deleted: another product counts it.
expect_reg "$D" "$SHARED_WIN" 0x3
expect_same "$S/shared.dll" "$SHARED/shared.dll"
install "$(zpath "$P/later.exe")" /silent
[ "$status" = 3 ] || fail "an update-only package over too old a release ended with $status: $(cat "$WORK/out.txt")"
grep -q 'Install release 3 first.' "$WORK/out.txt" || fail "refusal text: $(cat "$WORK/out.txt")"
expect_same "$S/2/app.exe" "$APP/app.exe"
echo "installer e2e: update checked"

# --- 3: the uninstaller -------------------------------------------------------
cp "$C/windows/UnVantleV.exe" "$WORK/run/UnVantleV.exe"
status=0
"$RUN" 'C:\windows\UnVantleV.exe' "$LOG_WIN" /silent >"$WORK/out.txt" 2>&1 || status=$?
[ "$status" = 0 ] || [ "$status" = 3010 ] || fail "the uninstaller ended with $status: $(cat "$WORK/out.txt")"
for f in big.bin app.exe new.txt Docs/readme.txt helper.txt Vantle.log; do
    [ ! -e "$APP/$f" ] || fail "$f is still installed after uninstalling"
done
[ ! -e "$MENU" ] || fail "the menu folder is still there"
expect_no_key "$U"
expect_no_key 'HKCU\Software\E2E Product'
expect_no_key 'HKCR\e2exfile\shell\open\command'
reg_value 'HKLM\Software\Nalbrook\Hestrel' 'E2E Product' >/dev/null && fail "the installation record is still there"
# The shared library had a count of 3 before: it stays, counted once less.
expect_reg "$D" "$SHARED_WIN" 0x3
expect_same "$S/shared.dll" "$SHARED/shared.dll"
echo "installer e2e: uninstall checked"

# --- 4: a portable installation on the removable drive E: --------------------
rm -rf "$E/E2E Portable"
install "$(zpath "$P/portable.exe")" /silent
[ "$status" = 0 ] || fail "the portable installation ended with $status: $(cat "$WORK/out.txt")"
expect_same "$S/tool.exe" "$E/E2E Portable/bin/tool.exe"
[ -f "$E/E2E Portable/RemovableDrive.sys" ] || fail "no marker file in the portable folder"
grep -q "forces portable applications installed by Quorvex" "$E/E2E Portable/RemovableDrive.sys" ||
    fail "the marker file's text"
[ ! -e "$E/E2E Portable/tool.lnk" ] || fail "a portable installation made a shortcut"
reg_value 'HKLM\Software\Nalbrook\Hestrel' 'E2E Portable' >/dev/null && fail "a portable installation was recorded"
compgen -G "$E/E2E Portable/*.log" >/dev/null && fail "a portable installation wrote a log"
rm -rf "$E/E2E Portable"
echo "installer e2e: portable installation checked"

# --- 5: damaged packages change nothing ----------------------------------------
damaged() {  # label package
    install "$(zpath "$2")" /silent
    [ "$status" = 1 ] || fail "$1: exit $status, expected 1: $(cat "$WORK/out.txt")"
    grep -q "damaged\|missing\|Unable" "$WORK/out.txt" || fail "$1: no clear message: $(cat "$WORK/out.txt")"
    [ ! -e "$C/E2E Damaged" ] || fail "$1: the installation folder was created"
    [ ! -e "$C/escaped.txt" ] || fail "$1: a file escaped the installation folder"
    reg_value 'HKLM\Software\Nalbrook\Hestrel' 'E2E Damaged' >/dev/null && fail "$1: it was recorded" || true
}
size=$(stat -c %s "$P/small.exe")
for cut in 150 160 300 600 $((size / 2)) $((size - 100)) $((size - 1)); do
    head -c "$cut" "$P/small.exe" >"$P/cut.exe"
    damaged "truncated at $cut" "$P/cut.exe"
done
# A corrupt zlib stream in the middle of the big file's record.
cp "$P/small.exe" "$P/flip.exe"
printf '\xAA\x55\xAA\x55' | dd of="$P/flip.exe" bs=1 seek=$((size - 50000)) conv=notrunc status=none
damaged "corrupt data" "$P/flip.exe"
# A block length far past the file (the first block after the volume size).
cp "$P/small.exe" "$P/length.exe"
offset=$(od -An -tu4 -j144 -N4 "$P/small.exe" | tr -d ' ')
printf '\xFF\xFF\xFF\x7F' | dd of="$P/length.exe" bs=1 seek=$((offset + 4)) conv=notrunc status=none
damaged "bad block length" "$P/length.exe"
damaged "a name that leaves the folder" "$P/escape.exe"
# A missing volume fails at once when silent.
mkdir -p "$P/vol" && cp "$P"/main.* "$P/vol/" && rm "$P/vol/main.003"
install "$(zpath "$P/vol/main.exe")" /silent
[ "$status" = 1 ] || fail "a missing volume: exit $status: $(cat "$WORK/out.txt")"
grep -qi "volume\|missing\|main.003" "$WORK/out.txt" || fail "a missing volume: $(cat "$WORK/out.txt")"
echo "installer e2e: damaged packages checked"

# --- 6: the entry's own texts -------------------------------------------------
install 'C:\no\such\package.exe' /silent
[ "$status" = 1 ] && grep -q 'Unable to open file C:\\no\\such\\package.exe' "$WORK/out.txt" ||
    fail "a missing package: exit $status: $(cat "$WORK/out.txt")"

# --- 7: our own setup.exe, as a user double-clicks it ---------------------------
cp "$SETUP" "$WORK/run/setup.exe"
status=0
"$RUN" "$WORK/run/setup.exe" /silent >"$WORK/out.txt" 2>&1 || status=$?
[ "$status" = 0 ] || fail "our setup.exe ended with $status: $(cat "$WORK/out.txt")"
OURS="$C/Program Files/Ardeno"
for f in Ardeno.exe Ostel.exe README.txt LICENCE.txt; do [ -f "$OURS/$f" ] || fail "our setup did not install $f"; done
cmp -s "$OURS/README.txt" "$ROOT/packaging/README.txt" || fail "our README.txt differs from packaging/README.txt"
for ext in .avi .m4v .tkm; do
    progid=$(reg_value "HKCR\\$ext" '') || fail "no file type $ext"
    expect_reg "HKCR\\$progid\\shell\\open\\command" '' '"C:\Program Files\Ardeno\Ardeno.exe" "%1"'
done
OUR_LOG=$(reg_value 'HKLM\Software\Nalbrook\Hestrel' Ardeno) || fail "our setup left no installation record"
expect_reg 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ardeno' InstallLocation 'C:\Program Files\Ardeno'
status=0
"$RUN" 'C:\windows\UnVantleV.exe' "$OUR_LOG" /silent >"$WORK/out.txt" 2>&1 || status=$?
[ "$status" = 0 ] || [ "$status" = $((3010 % 256)) ] || fail "uninstalling ours ended with $status: $(cat "$WORK/out.txt")"
[ ! -e "$OURS/Ardeno.exe" ] || fail "Ardeno.exe stays after uninstalling"
expect_no_key 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ardeno'
echo "installer e2e: our own setup installed and removed"

# --- 8: without /silent: the progress window, then the finished text --------------
reset_prefix
export DISPLAY=$(cat "$ARDENO_WINE_DIR/display")
mkdir -p "$ROOT/build/artifacts"
cp "$INSTALLER" "$WORK/run/installer.exe"
"$WINE64" "$WORK/run/installer.exe" "$(zpath "$P/windowed.exe")" >/dev/null 2>&1 &
windowed_pid=$!
CAPTION='Nalbrook Test E2E Damaged 1.0 Setup'
for _ in $(seq 100); do
    [ "$(xwininfo -display "$DISPLAY" -root -tree 2>/dev/null | grep -c "\"$CAPTION\"")" -ge 2 ] && break
    sleep 0.2
done
sleep 0.5
import -display "$DISPLAY" -window root "$ROOT/build/artifacts/installer-finished.png" 2>/dev/null ||
    echo "note: no screenshot"
"$RUN" "$DRIVER" message-ok "$CAPTION" 30 | tr -d '\r' >"$WORK/finished.txt" ||
    fail "no finished message came: $(cat "$WORK/finished.txt")"
grep -qx 'text=E2E Damaged 1.0 is installed.' "$WORK/finished.txt" || fail "finished text: $(cat "$WORK/finished.txt")"
status=0
wait "$windowed_pid" || status=$?
[ "$status" = 0 ] || fail "the windowed installation ended with $status"
expect_same "$S/big.bin" "$C/E2E Damaged/big.bin"
echo "installer e2e: windowed installation checked"
echo "installer e2e: passed"
