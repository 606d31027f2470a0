#!/usr/bin/env python3
"""Writes the sandbox's seed hive, HKEY_CLASSES_ROOT.reg, beside this script.

The hive is our own invented data: a plausible HKEY_CLASSES_ROOT with the usual context-menu places,
a few dozen menu entries of the common kinds (all products invented) and a lot of keys without any
menu, as a real system has. The output is deterministic; rerun after editing and commit the result.

    python3 data/sandbox/generate_seed.py
"""

import os
import random

ROOT = "HKEY_CLASSES_ROOT"
rng = random.Random(0x01BE5)


def guid():
    h = "%032X" % rng.getrandbits(128)
    return "{%s-%s-%s-%s-%s}" % (h[0:8], h[8:12], h[12:16], h[16:20], h[20:32])


class Key:
    def __init__(self, name):
        self.name = name
        self.values = []  # (name or None for default, kind, data)
        self.children = {}  # lower-case name -> Key, keeps the first spelling

    def key(self, path):
        node = self
        for part in path.split("\\"):
            low = part.lower()
            if low not in node.children:
                node.children[low] = Key(part)
            node = node.children[low]
        return node

    def set(self, name, data, kind="sz"):
        for i, (n, _, _) in enumerate(self.values):
            if (n or "").lower() == (name or "").lower() and (n is None) == (name is None):
                self.values[i] = (name, kind, data)
                return self
        self.values.append((name, kind, data))
        return self


hive = Key(ROOT)


def k(path, default=None, **values):
    node = hive.key(path)
    if default is not None:
        node.set(None, default)
    for name, data in values.items():
        node.set(name, data)
    return node


def reg_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def hex_bytes(prefix, data):
    # The editor's own layout: comma-separated bytes, lines broken after a comma at 80 columns.
    parts = ["%02x" % b for b in data]
    lines, line = [], prefix
    for i, p in enumerate(parts):
        piece = p + ("," if i + 1 < len(parts) else "")
        if len(line) + len(piece) > 77 and line.strip():
            lines.append(line + "\\")
            line = "  "
        line += piece
    lines.append(line)
    return "\n".join(lines)


def value_line(name, kind, data):
    lhs = "@" if name is None else reg_string(name)
    if kind == "sz":
        return lhs + "=" + reg_string(data)
    if kind == "dword":
        return lhs + "=dword:%08x" % data
    if kind == "expand":
        return hex_bytes(lhs + "=hex(2):", (data + "\0").encode("utf-16-le"))
    if kind == "binary":
        return hex_bytes(lhs + "=hex:", bytes(data))
    raise ValueError(kind)


def emit(node, path, out):
    out.append("[%s]" % path)
    for name, kind, data in node.values:
        out.append(value_line(name, kind, data))
    out.append("")
    for child in sorted(node.children.values(), key=lambda c: c.name.lower()):
        emit(child, path + "\\" + child.name, out)


def verb(place, key_name, text=None, mui=None, command=None, icon=None, extended=False):
    node = k("%s\\shell\\%s" % (place, key_name))
    if text is not None:
        node.set(None, text)
    if mui is not None:
        node.set("MUIVerb", mui)
    if icon is not None:
        node.set("Icon", icon)
    if extended:
        node.set("Extended", "")
    if command is not None:
        k("%s\\shell\\%s\\command" % (place, key_name), command)
    return node


def handler(place, key_name, clsid=None):
    node = k("%s\\shellex\\ContextMenuHandlers\\%s" % (place, key_name))
    if clsid is not None:
        node.set(None, clsid)
    return node


def clsid(ident, name, dll, threading="Apartment", progid=None):
    node = k("CLSID\\" + ident)
    if name is not None:
        node.set(None, name)
    server = k("CLSID\\%s\\InprocServer32" % ident, dll)
    server.set("ThreadingModel", threading)
    if progid:
        k("CLSID\\%s\\ProgID" % ident, progid)
    return node


PF = "C:\\Program Files\\"
SYS = "%SystemRoot%\\system32\\"

# Context-menu handlers: the class key carries the name a menu manager shows.
ARCHIVER = guid()
TWIG = guid()
NIMBUS = guid()
SHARE = guid()
CAST = guid()
SENTINEL_EXT = guid()
PRISM_GFX = guid()
OPEN_WITH = guid()
SEND_TO = guid()
COPY_PATH = guid()
LIBRARY = guid()
NEW_MENU = guid()
SHARING = guid()
KEYSTONE = guid()
NOTALON = guid()
IMAGE_PREVIEW = guid()
COMPAT = guid()
ZIP_FOLDER = guid()
SHREDLINE = guid()
UNREGISTERED = guid()  # referenced by a handler but never registered as a class
NAMELESS = guid()  # registered as a class without a name

clsid(ARCHIVER, "Acme Archiver Shell Extension", PF + "Acme Archiver\\acmeshell.dll")
clsid(TWIG, "Twig Version Control", PF + "Twig\\bin\\twigshell64.dll")
clsid(NIMBUS, "Nimbus Drive", PF + "Nimbus Drive\\nimbusext.dll")
clsid(SHARE, "Share", SYS + "shareui.dll", "Both")
clsid(CAST, "Cast to Device", SYS + "castmenu.dll", "Both")
clsid(SENTINEL_EXT, "Sentinel Scan Shell Extension", PF + "Sentinel Scan\\sscanext.dll")
clsid(PRISM_GFX, "Prism Graphics Control Panel", SYS + "prismgfxmenu.dll")
clsid(OPEN_WITH, "Open With Context Menu Handler", SYS + "shell32.dll")
clsid(SEND_TO, "Send To Menu", SYS + "shell32.dll")
clsid(COPY_PATH, "Copy as path Menu", SYS + "shell32.dll")
clsid(LIBRARY, "Library Location Menu", SYS + "shell32.dll")
clsid(NEW_MENU, "New Menu Handler", SYS + "shell32.dll")
clsid(SHARING, "Sharing Menu", SYS + "ntshrui.dll")
clsid(KEYSTONE, "Encrypt with Keystone Crypt", PF + "Keystone Crypt\\kscmenu.dll")
clsid(NOTALON, "Notalon Shell Extension", PF + "Notalon\\notalonext.dll")
clsid(IMAGE_PREVIEW, "Image Preview Menu", SYS + "imgprev.dll")
clsid(COMPAT, "Compatibility Context Menu", SYS + "compatmenu.dll")
clsid(ZIP_FOLDER, "Compressed Folder Menu", SYS + "zipfldr.dll")
clsid(SHREDLINE, "Shredline Secure Delete", PF + "Shredline\\shredmenu.dll")
clsid(NAMELESS, None, SYS + "stobject.dll")

QUILL = PF + "Quill Editor\\quill.exe"
LOOM = PF + "Loom Code\\loomcode.exe"
TEMPO = PF + "Tempo Player\\tempo.exe"
FOLIO = PF + "Folio Reader\\folio.exe"
SCRIVO = PF + "Scrivo Office\\scrivo.exe"
LUMEN = PF + "Lumen Viewer\\lumen.exe"
PRISM = PF + "Prism Photo\\prismphoto.exe"
SENTINEL = PF + "Sentinel Scan\\sscan.exe"
WARDEN = PF + "Warden AV\\wardenui.exe"
TWIG_DIR = PF + "Twig\\"
BUNDLE = PF + "BundleZip\\bundlezip.exe"
TERMINAL = "%LOCALAPPDATA%\\Programs\\Terminal\\term.exe"

# All files.
verb("*", "QuillEdit", "Edit with &Quill Editor", command='"%s" "%%1"' % QUILL, icon=QUILL)
verb("*", "LoomCode", mui="Open with Loom &Code", command='"%s" "%%1"' % LOOM, icon=LOOM)
verb("*", "SentinelScan", mui="Scan with Sentinel Scan", command='"%s" /scan "%%1"' % SENTINEL)
verb("*", "WardenScan", "Scan with &Warden AV...", command='"%s" --scan "%%1"' % WARDEN)
verb("*", "NimbusUpload", "Upload to Nimbus Drive (&U)", command='"%sNimbus Drive\\nimbus.exe" /upload "%%1"' % PF)
verb("*", "Calculate Checksum", command='"%sHashsum\\hashsum.exe" "%%1"' % PF)
verb("*", "pintohomefile", mui="@shell32.dll,-51389", extended=True)
bundle = verb("*", "BundleZip", mui="Bundle&Zip", icon=BUNDLE)
bundle.set("SubCommands", "")
verb("*\\shell\\BundleZip", "AddToArchive", "Add to archive...", command='"%s" a "%%1"' % BUNDLE)
verb("*\\shell\\BundleZip", "ExtractHere", "Extract Here", command='"%s" x -here "%%1"' % BUNDLE)
verb("*\\shell\\BundleZip", "ExtractTo", "Extract to folder...", command='"%s" x -ask "%%1"' % BUNDLE)
ORBIT_TEXT = (
    "Send this file to Orbit Uploader and keep a synchronised copy in every workspace that you have linked "
    "to your account, including shared teamspaces, archived project spaces and any space that a colleague "
    "has invited you to but that you have not yet opened, so that nothing is ever lost between devices"
)
assert len(ORBIT_TEXT) == 300, len(ORBIT_TEXT)
verb("*", "OrbitUpload", ORBIT_TEXT, command='"%sOrbit\\orbit.exe" --send "%%1"' % PF)
handler("*", ARCHIVER)
handler("*", TWIG)
handler("*", NIMBUS)
handler("*", SHARE)
handler("*", SENTINEL_EXT)
handler("*", "Open With", OPEN_WITH)
handler("*", "Open With EncryptionMenu", OPEN_WITH)
handler("*", "Notalon", NOTALON)
handler("*", "Keystone Crypt", KEYSTONE)
handler("*", UNREGISTERED)
handler("*", "ModernSharing", SHARE)
k("*\\OpenWithList")
k("*\\OpenWithList\\quill.exe")
k("*").set("AlwaysShowExt", "").set("InfoTip", "prop:System.ItemTypeText;System.Size;System.DateModified")

# Folders.
verb("Directory", "QuillOpen", mui="Open with &Quill Editor", command='"%s" "%%1"' % QUILL, icon=QUILL)
verb("Directory", "LoomCode", mui="Open with Loom &Code", command='"%s" "%%V"' % LOOM, icon=LOOM)
verb("Directory", "OpenInTerminal", mui="Open in &Terminal", command='"%s" -d "%%V"' % TERMINAL)
verb("Directory", "twig_gui", "Twig &GUI Here", command='"%stwig-gui.exe" "--dir=%%1"' % TWIG_DIR)
verb("Directory", "twig_shell", "Twig &Shell Here", command='"%stwig-shell.exe" "--cd=%%1"' % TWIG_DIR)
verb("Directory", "SentinelScan", mui="Scan with Sentinel Scan", command='"%s" /scan "%%1"' % SENTINEL)
verb("Directory", "NimbusUpload", "Upload to Nimbus Drive (&U)", command='"%sNimbus Drive\\nimbus.exe" /upload "%%1"' % PF)
verb("Directory", "TallyRename", "Bulk &rename with Tally", command='"%sTally\\tally.exe" "%%1"' % PF)
verb("Directory", "find", mui="@shell32.dll,-8503")
verb("Directory", "cmd", "@shell32.dll,-8506", extended=True, command='cmd.exe /s /k pushd "%V"')
verb("Directory", "Powershell", mui="@shell32.dll,-8508", extended=True)
k("Directory\\shell", "none")
handler("Directory", ARCHIVER)
handler("Directory", TWIG.lower())  # a lower-case class identifier, as some installers write it
handler("Directory", NIMBUS)
handler("Directory", SHARE)
handler("Directory", "Sharing", SHARING)
handler("Directory", "EncryptionMenu", KEYSTONE)
handler("Directory", NAMELESS)
k("Directory", "File Folder").set("EditFlags", 0x0010D2, "dword")
k("Directory\\DefaultIcon").set(None, SYS + "imageres.dll,-3", "expand")

verb("Directory\\Background", "OpenInTerminal", mui="Open in &Terminal", command='"%s" -d "%%V"' % TERMINAL)
verb("Directory\\Background", "LoomCode", mui="Open with Loom &Code", command='"%s" "%%V"' % LOOM, icon=LOOM)
verb("Directory\\Background", "QuillOpen", mui="Open with &Quill Editor", command='"%s" "%%V"' % QUILL)
verb("Directory\\Background", "twig_gui", "Twig &GUI Here", command='"%stwig-gui.exe" "--dir=%%v."' % TWIG_DIR)
verb("Directory\\Background", "twig_shell", "Twig &Shell Here", command='"%stwig-shell.exe" "--cd=%%v."' % TWIG_DIR)
verb("Directory\\Background", "cmd", "@shell32.dll,-8506", extended=True)
verb("Directory\\Background", "Powershell", mui="@shell32.dll,-8508", extended=True)
handler("Directory\\Background", TWIG)
handler("Directory\\Background", NIMBUS)
handler("Directory\\Background", PRISM_GFX)
handler("Directory\\Background", "New", NEW_MENU)
handler("Directory\\Background", "Sharing", SHARING)

k("DesktopBackground\\Shell")  # capitalised, as on many systems
verb("DesktopBackground", "Display", mui="@%SystemRoot%\\system32\\shell32.dll,-4161")
verb("DesktopBackground", "Personalize", mui="@%SystemRoot%\\system32\\shell32.dll,-4162")
verb("DesktopBackground", "PrismGraphics", mui="Prism Graphics &Settings", command='"%sPrism\\prismgfx.exe"' % PF)
k("DesktopBackground\\Shell\\Display").set("Position", "Bottom")

# Drives.
verb("Drive", "OpenInTerminal", mui="Open in &Terminal", command='"%s" -d "%%V"' % TERMINAL)
verb("Drive", "SentinelScan", mui="Scan with Sentinel Scan", command='"%s" /scan "%%1"' % SENTINEL)
verb("Drive", "encrypt-volume", "Turn on Volume Encryption", mui="@shell32.dll,-24520")
verb("Drive", "find", mui="@shell32.dll,-8503")
handler("Drive", ARCHIVER)
handler("Drive", TWIG)
handler("Drive", "Sharing", SHARING)
k("Drive", "Drive").set("EditFlags", [0x02, 0x00, 0x00, 0x00], "binary")

# Folder and file-system objects.
verb("Folder", "open", mui="@shell32.dll,-8504")
verb("Folder", "explore", mui="@shell32.dll,-8502")
verb("Folder", "opennewprocess", mui="@shell32.dll,-8518", extended=True)
verb("Folder", "opennewtab", mui="@shell32.dll,-8519")
verb("Folder", "opennewwindow", mui="@shell32.dll,-8517")
verb("Folder", "pintohome", mui="@shell32.dll,-51377")
k("Folder\\ShellEx\\ContextMenuHandlers\\Library Location", LIBRARY)
k("Folder\\ShellEx\\ContextMenuHandlers\\PintoStartScreen", guid())
k("Folder\\ShellEx\\ContextMenuHandlers\\" + NIMBUS)
k("Folder", "Folder")
handler("AllFilesystemObjects", "CopyAsPathMenu", COPY_PATH)
handler("AllFilesystemObjects", "SendTo", SEND_TO)
handler("AllFilesystemObjects", "Sentinel Scan", SENTINEL_EXT)
handler("AllFilesystemObjects", SHREDLINE)
k("AllFilesystemObjects\\shellex\\PropertySheetHandlers\\" + guid())
verb("LibraryFolder\\background", "restorelibraries", mui="@shell32.dll,-34622")
k("LibraryFolder", "Library Folder")

# Kinds of file.
SFA = "SystemFileAssociations\\"
for kind in ("image", "video", "audio"):
    handler(SFA + kind, CAST)
verb(SFA + "image", "rotate90", mui="Rotate &right")
verb(SFA + "image", "rotate270", mui="Rotate &left")
verb(SFA + "image", "setdesktopwallpaper", mui="Set as desktop &background")
verb(SFA + "image", "edit", mui="&Edit", command='mspaint.exe "%1"')
verb(SFA + "image", "print", mui="@shell32.dll,-31250")
verb(SFA + "image", "PrismEdit", "Edit with Prism &Photo", command='"%s" "%%1"' % PRISM, icon=PRISM)
verb(SFA + "image", "LumenOuvrir", "Ouvrir avec Lumi\u00e8re", command='"%s" "%%1"' % LUMEN)
handler(SFA + "image", "ShellImagePreview", IMAGE_PREVIEW)
verb(SFA + "image\\Background", "ignored", "Only read for top-level groups")
verb(SFA + "video", "TempoPlay", "&Play with Tempo Player", command='"%s" "%%1"' % TEMPO)
verb(SFA + "video", "TempoEnqueue", "Add to Tempo Player &list", command='"%s" /add "%%1"' % TEMPO)
verb(SFA + "audio", "TempoPlay", "&Play with Tempo Player", command='"%s" "%%1"' % TEMPO)
verb(SFA + "audio", "TempoEnqueue", "Add to Tempo Player &list", command='"%s" /add "%%1"' % TEMPO)
verb(SFA + "text", "QuillEdit", "Edit with &Quill Editor", command='"%s" "%%1"' % QUILL)
verb(SFA + ".txt", "print", mui="@shell32.dll,-31250")
verb(SFA + ".pdf", "FolioPrint", "Print with &Folio Reader", command='"%s" /p "%%1"' % FOLIO)
verb(SFA + ".exe", "pintostartscreen", mui="@shell32.dll,-51201")
handler(SFA + ".exe", "Compatibility", COMPAT)
handler(SFA + "compressed", ARCHIVER)
for ext in (".zip", ".tar", ".gz", ".cab", ".iso", ".rar"):
    k(SFA + ext, PerceivedType="compressed")
for kind in ("document", "system", "Directory.Audio", "Directory.Image", "Directory.Video"):
    k(SFA + kind)
k(SFA + "Directory.Audio\\shell\\TempoPlay", "&Play with Tempo Player")
k(SFA + "Directory.Audio\\shell\\TempoPlay\\command", '"%s" "%%1"' % TEMPO)

# Program identifiers of common file types, with the usual verbs (hidden by the shipped rules) and a
# few that applications add.
def progid(name, description, icon=None, verbs=("open",), command=None):
    node = k(name, description)
    if icon:
        k(name + "\\DefaultIcon").set(None, icon, "expand" if "%" in icon else "sz")
    for v in verbs:
        verb(name, v, command=command or '%SystemRoot%\\system32\\editor.exe "%1"')
    return node


progid("txtfile", "Text Document", SYS + "imageres.dll,-102", ("open", "print", "printto"))
k("txtfile").set("EditFlags", 0x00210000, "dword")
progid("htmlfile", "HTML Document", None, ("open", "print", "edit"))
k("htmlfile\\shell\\edit").set("MUIVerb", "&Edit")
progid("pngfile", "PNG File", SYS + "imageres.dll,-83", ("open", "edit", "printto"))
progid("jpegfile", "JPEG Image", SYS + "imageres.dll,-72", ("open", "edit", "print", "printto"))
verb("jpegfile", "LumenView", "View with Lumen (&V)", command='"%s" "%%1"' % LUMEN)
progid("giffile", "GIF Image", SYS + "imageres.dll,-71", ("open", "printto"))
progid("batfile", "Windows Batch File", SYS + "imageres.dll,-68", ("open", "edit", "print", "runas"))
progid("cmdfile", "Windows Command Script", SYS + "imageres.dll,-68", ("open", "edit", "print", "runas"))
progid("exefile", "Application", "%1", ("open", "runas", "runasuser"))
k("exefile\\shell\\runasuser").set("Extended", "")
handler("exefile", "Compatibility", COMPAT)
progid("dllfile", "Application Extension", SYS + "imageres.dll,-67", ())
progid("inifile", "Configuration Settings", SYS + "imageres.dll,-69", ("open", "print"))
progid("inffile", "Setup Information", SYS + "imageres.dll,-69", ("open", "print"))
verb("inffile", "Install", mui="@%SystemRoot%\\System32\\setupapi.dll,-2000")
progid("regfile", "Registration Entries", SYS + "regedit.exe,-309", ("edit", "print"))
verb("regfile", "open", "Mer&ge", command='regedit.exe "%1"')
progid("lnkfile", "Shortcut", None, ())
k("lnkfile").set("IsShortcut", "").set("NeverShowExt", "")
handler("lnkfile", "OpenContainingFolderMenu", guid())
progid("Msi.Package", "Windows Installer Package", SYS + "msiexec.exe,0", ("open", "repair", "Uninstall"))
k("Msi.Package\\shell\\repair").set("MUIVerb", "@%SystemRoot%\\System32\\msimsg.dll,-36")
k("Msi.Package\\shell\\Uninstall").set("MUIVerb", "@%SystemRoot%\\System32\\msimsg.dll,-37")
progid("Unknown", None, None, ())
verb("Unknown", "openas", mui="@shell32.dll,-8510")
k("Unknown").set("AlwaysShowExt", "").set("QueryClassStore", "")
progid("CompressedFolder", "Compressed (zipped) Folder", SYS + "zipfldr.dll", ())
handler("CompressedFolder", ZIP_FOLDER)
progid("AcmeArchiver.zip", "Acme Archiver ZIP archive", PF + "Acme Archiver\\acme.exe,1", ("open",))
handler("AcmeArchiver.zip", ARCHIVER)
progid("AcmeArchiver.tar", "Acme Archiver TAR archive", PF + "Acme Archiver\\acme.exe,2", ("open",))
progid("TempoPlayer.mp4", "MP4 Video (Tempo Player)", TEMPO + ",-130", ("open",))
verb("TempoPlayer.mp4", "enqueue", "Add to Tempo Player &list", command='"%s" /add "%%1"' % TEMPO)
verb("TempoPlayer.mp4", "play", "&Play with Tempo Player", command='"%s" "%%1"' % TEMPO)
progid("TempoPlayer.mp3", "MP3 Audio (Tempo Player)", TEMPO + ",-120", ("open",))
verb("TempoPlayer.mp3", "enqueue", "Add to Tempo Player &list", command='"%s" /add "%%1"' % TEMPO)
progid("FolioReader.Document", "Folio Reader Document", FOLIO + ",1", ("open", "print", "printto"))
verb("FolioReader.Document", "FolioConvert", "Convert with Folio &Converter", command='"%s" /convert "%%1"' % FOLIO)
progid("Scrivo.Document.12", "Scrivo Document", SCRIVO + ",1", ("open", "print", "New", "OpenAsReadOnly"))
k("Scrivo.Document.12\\shell\\New").set("MUIVerb", "&New")
k("Scrivo.Document.12\\shell\\OpenAsReadOnly").set("MUIVerb", "Open as &read-only")
k("Scrivo.Document.12\\shell\\ViewProtected", "Open in Protected &View")
k("Scrivo.Document.12\\CurVer", "Scrivo.Document.12")
progid("Scrivo.Sheet.12", "Scrivo Spreadsheet", SCRIVO + ",2", ("open", "print", "New"))
progid("ScriptPy.File", "Script File", PF + "ScriptPy\\py.exe,1", ("open",))
verb("ScriptPy.File", "editwithquill", "Edit with &Quill Editor", command='"%s" "%%1"' % QUILL)
progid("logfile", "Log File", None, ("open",))
verb("logfile", "LogLens", "Open in &LogLens", command='"%sLogLens\\loglens.exe" "%%1"' % PF)
progid("Applications\\quill.exe", None, None, ("open",))
k("Applications\\quill.exe").set("FriendlyAppName", "Quill Editor")
progid("Applications\\lumen.exe", None, None, ("open",))
progid("Applications\\tempo.exe", None, None, ("open", "enqueue"))
k("Applications\\tempo.exe\\shell\\enqueue").set("LegacyDisable", "")

# File extensions: most only point at their program identifier.
EXT_KNOWN = {
    ".txt": ("txtfile", "text/plain", "text"),
    ".log": ("logfile", "text/plain", "text"),
    ".ini": ("inifile", None, "text"),
    ".inf": ("inffile", None, "text"),
    ".bat": ("batfile", None, None),
    ".cmd": ("cmdfile", None, None),
    ".exe": ("exefile", "application/x-msdownload", "application"),
    ".dll": ("dllfile", "application/x-msdownload", "system"),
    ".reg": ("regfile", None, None),
    ".lnk": ("lnkfile", None, None),
    ".msi": ("Msi.Package", None, None),
    ".htm": ("htmlfile", "text/html", "text"),
    ".html": ("htmlfile", "text/html", "text"),
    ".png": ("pngfile", "image/png", "image"),
    ".jpg": ("jpegfile", "image/jpeg", "image"),
    ".jpeg": ("jpegfile", "image/jpeg", "image"),
    ".gif": ("giffile", "image/gif", "image"),
    ".zip": ("CompressedFolder", "application/x-zip-compressed", "compressed"),
    ".tar": ("AcmeArchiver.tar", "application/x-tar", "compressed"),
    ".mp4": ("TempoPlayer.mp4", "video/mp4", "video"),
    ".mp3": ("TempoPlayer.mp3", "audio/mpeg", "audio"),
    ".pdf": ("FolioReader.Document", "application/pdf", "document"),
    ".docx": ("Scrivo.Document.12", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "document"),
    ".xlsx": ("Scrivo.Sheet.12", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "document"),
    ".py": ("ScriptPy.File", "text/plain", "text"),
}
for ext, (prog, mime, perceived) in EXT_KNOWN.items():
    node = k(ext, prog)
    if mime:
        node.set("Content Type", mime)
    if perceived:
        node.set("PerceivedType", perceived)
    k(ext + "\\OpenWithProgids").set(prog, "")
k(".txt\\ShellNew").set("ItemName", "@%SystemRoot%\\system32\\editor.exe,-470", "expand").set("NullFile", "")
k(".docx\\Scrivo.Document.12\\ShellNew").set("FileName", SCRIVO.replace("scrivo.exe", "templates\\blank.docx"))
k(".zip\\CompressedFolder\\ShellNew").set("Data", [0x50, 0x4B, 0x05, 0x06] + [0] * 18, "binary")
k(".zip\\OpenWithProgids").set("AcmeArchiver.zip", "")
verb(".log", "TailLog", "Follow with &LogLens", command='"%sLogLens\\loglens.exe" -f "%%1"' % PF)

EXT_NOISE = """
aac ac3 accdb ace adt adts aif aifc aiff ani apk appx application asf asx au avi bak bin bmp bz2 c cab
cat cda cer cfg chm class cpl cpp crt cs css csv cur dat db deb der dib diagcab dmg doc docm dot dotx
dvr-ms dwg eml emf eot epub evt evtx fla flac flv fon gadget gz h hdr hlp hpp hqx hta icc icm ico ics
iso jar java jfif jnlp js json jse jsx key ldif lha lib m1v m2t m2ts m3u m4a m4v mad mda mdb mht mhtml
mid midi mkv mod mov mp2 mp2v mpa mpe mpeg mpg mpv2 msc msg msp msu mts nfo obj ocx odp ods odt oga ogg
ogv one otf p10 p12 p7b p7c p7m p7r p7s pem pfm pfx php pif pl pls pot potx ppa pps ppsx ppt pptm pptx
prf ps ps1 psd psm1 pst pub pyc pyw qt ra rat rb rdp res resx rle rmi rpm rs rtf scf scr sct sh shtml
sln snd sql sst svg swf sys tab tgz theme tif tiff tlb toml ts tsv ttc ttf tz udl url user uue vb vbe
vbs vcf vcxproj vhd vhdx vsix vsto wab wav wax webm webp wim wm wma wmd wmf wmv wmx wmz woff woff2 wpl
wri wsc wsf wsh wtx wvx xaml xbap xht xhtml xla xlam xls xlsb xlsm xlt xltx xml xps xsl xz yaml yml z
zfsendtotarget
""".split()
PERCEIVED = ["text", "image", "audio", "video", "document", "compressed", "system", "application"]
for ext in EXT_NOISE:
    dot = "." + ext
    if dot.lower() in hive.children:
        continue
    prog = rng.choice([ext + "file", ext.upper() + "File", "Generic." + ext, ext + "_auto_file"])
    node = k(dot, prog)
    if rng.random() < 0.5:
        node.set("Content Type", rng.choice(["application", "text", "image", "audio", "video"]) + "/x-" + ext)
    if rng.random() < 0.6:
        node.set("PerceivedType", rng.choice(PERCEIVED))
    if rng.random() < 0.4:
        k(dot + "\\OpenWithProgids").set(prog, "")
    if rng.random() < 0.15:
        k(dot + "\\OpenWithList\\" + rng.choice(["quill.exe", "lumen.exe", "tempo.exe", "loomcode.exe"]))
    if rng.random() < 0.08:
        k(dot + "\\ShellNew").set("NullFile", "")
    if rng.random() < 0.55:
        desc = ext.upper() + " File"
        progid(prog, desc, SYS + "imageres.dll,-%d" % rng.randint(2, 400), rng.choice([(), ("open",), ("open", "print")]))

# COM registrations without any menu: program identifiers, classes, interfaces, type libraries.
VENDORS = """Acme Brightline Corvid Dunmore Elmstead Fairhaven Glenrock Harrowgate Ivybridge Juniper Kestrel
Larkspur Merrow Oakhurst Pinecrest Quarry Redfern Stonebrook Thistle Umber Vantage Willowby Yarrow Zephyr""".split()
PARTS = """Document Control Viewer Renderer Connector Scheduler Parser Broker Gateway Session Player Encoder
Decoder Reader Writer Cache Monitor Updater Helper Bridge Channel Catalog Printer Scanner Indexer""".split()
DLLS = [SYS + n for n in ("ole32.dll", "oleaut32.dll", "propsys.dll", "urlmon.dll", "mshtml.dll", "wbemsvc.dll")]

for _ in range(100):
    vendor, part = rng.choice(VENDORS), rng.choice(PARTS)
    version = rng.randint(1, 12)
    name = "%s.%s.%d" % (vendor, part, version)
    if name.lower() in hive.children:
        continue
    ident = guid()
    dll = "%s%s\\%s%s.dll" % (PF, vendor, vendor.lower(), part.lower())
    clsid(ident, "%s %s Class" % (vendor, part), dll, rng.choice(["Apartment", "Both", "Free"]), name)
    k("CLSID\\%s\\VersionIndependentProgID" % ident, "%s.%s" % (vendor, part))
    k(name, "%s %s Class" % (vendor, part))
    k(name + "\\CLSID", ident)
    independent = "%s.%s" % (vendor, part)
    k(independent, "%s %s Class" % (vendor, part))
    k(independent + "\\CLSID", ident)
    k(independent + "\\CurVer", name)

for i in range(120):
    ident = guid()
    word = rng.choice(PARTS)
    node = clsid(ident, rng.choice(["", "%s %s" % (rng.choice(VENDORS), word), "%s Object" % word, "PSFactoryBuffer"]),
                 rng.choice(DLLS), rng.choice(["Apartment", "Both", "Free"]))
    if rng.random() < 0.2:
        k("CLSID\\%s\\Implemented Categories\\%s" % (ident, guid()))
    if rng.random() < 0.1:
        k("CLSID\\%s\\DefaultIcon" % ident).set(None, SYS + "imageres.dll,-%d" % rng.randint(1, 300), "expand")
    if rng.random() < 0.1:
        node.set("AppID", guid())

for i in range(150):
    ident = guid()
    iname = "I%s%s" % (rng.choice(VENDORS), rng.choice(PARTS))
    k("Interface\\" + ident, iname)
    k("Interface\\%s\\ProxyStubClsid32" % ident, guid())
    if rng.random() < 0.5:
        k("Interface\\%s\\NumMethods" % ident, str(rng.randint(3, 40)))
    if rng.random() < 0.3:
        k("Interface\\%s\\TypeLib" % ident, guid()).set("Version", "1.0")
# An interface with a shell key of its own: the whole group is passed over by a scanner.
verb("Interface", "NeverListed", "Interface verbs are never listed")

for i in range(24):
    ident = guid()
    vendor = rng.choice(VENDORS)
    k("TypeLib\\%s\\1.0" % ident, "%s %s Type Library" % (vendor, rng.choice(PARTS)))
    k("TypeLib\\%s\\1.0\\0\\win64" % ident, "%s%s\\%s.tlb" % (PF, vendor, vendor.lower()))
    k("TypeLib\\%s\\1.0\\FLAGS" % ident, "0")
    k("TypeLib\\%s\\1.0\\HELPDIR" % ident, PF + vendor)

for i in range(90):
    ident = guid()
    node = k("AppID\\" + ident, "%s %s Service" % (rng.choice(VENDORS), rng.choice(PARTS)))
    if rng.random() < 0.4:
        node.set("LocalService", "%s%s" % (rng.choice(VENDORS), rng.choice(PARTS)))
    if rng.random() < 0.3:
        node.set("AccessPermission", [rng.randrange(256) for _ in range(rng.randint(20, 60))], "binary")
for exe in ("quill.exe", "tempo.exe", "sscan.exe", "nimbus.exe", "twig-gui.exe"):
    k("AppID\\" + exe).set("AppID", guid())
verb("AppID", "NeverListed", "AppID verbs are never listed")

for mime in sorted({m for (_, m, _) in EXT_KNOWN.values() if m}):
    node = k("MIME\\Database\\Content Type\\" + mime)
    ext = next(e for e, (_, m, _) in EXT_KNOWN.items() if m == mime)
    node.set("Extension", ext)
    if rng.random() < 0.5:
        node.set("CLSID", guid())
for charset in ("utf-8", "us-ascii", "iso-8859-1", "windows-1252", "shift_jis", "koi8-r", "big5", "euc-kr"):
    k("MIME\\Database\\Charset\\" + charset).set("BodyCharset", charset)
for i in range(12):
    k("MediaType\\Extensions\\." + rng.choice(EXT_NOISE)).set("Source Filter", guid())
k("MediaType\\" + guid() + "\\" + guid(), "Media Subtype")
# Passed over by a scanner because of its name prefix, whatever it holds.
k("MIMEType", "Not a group of this kind")
verb("MIMEType", "NeverListed", "MIMEType verbs are never listed")

# A few more groups of the kinds that every system has.
for name in ("Component Categories", "Installer\\Products", "Installer\\Features", "PackagedCom\\Package",
             "Extensions\\ContractId\\Windows.Launch", "SystemFileAssociations\\.bmp", "ProtocolHandler",
             "http\\shell\\open\\command", "https\\shell\\open\\command", "mailto\\shell\\open\\command",
             "ms-settings\\shell\\open\\command", "windowsdefender\\shell\\open\\command"):
    k(name)
for ident in [guid() for _ in range(25)]:
    k("Component Categories\\" + ident).set("409", "%s %s Components" % (rng.choice(VENDORS), rng.choice(PARTS)))
for i in range(30):
    code = "%032X" % rng.getrandbits(128)
    k("Installer\\Products\\" + code).set("ProductName", "%s %s" % (rng.choice(VENDORS), rng.choice(PARTS)))
    k("Installer\\Products\\" + code).set("Version", 0x01000000 + rng.randint(0, 0xFFFF), "dword")
for scheme in ("http", "https"):
    k(scheme, "URL:HyperText Transfer Protocol").set("URL Protocol", "")
k("mailto", "URL:MailTo Protocol").set("URL Protocol", "")


def main():
    lines = ["Windows Registry Editor Version 5.00", ""]
    # The root key itself is listed by an export; its children follow in name order.
    emit(hive, ROOT, lines)
    text = "\n".join(lines) + "\n"
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "HKEY_CLASSES_ROOT.reg")
    with open(target, "w", encoding="utf-8", newline="\r\n") as f:
        f.write(text)
    print("wrote %s: %d bytes, %d top-level groups" % (target, os.path.getsize(target), len(hive.children)))


if __name__ == "__main__":
    main()
