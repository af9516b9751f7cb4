#!/usr/bin/env python3
"""Validates the language files against the English one.

Usage: check_translations.py EN_JSON [FILE_OR_DIR ...]

Every *.json given (or found in a given directory) must be named after a locale tag, be UTF-8
without a byte order mark in the normal form (see normal_form), and hold the English tree's keys
with the same kinds, the same placeholders and line breaks in every form, no empty text, and the
values that the program relies on (names, markers, device types, plural shapes), and a help text
without HTML, images, links or addresses. A directory must
hold a file for every locale. Exit status 1 and one line per problem when anything is off, 0
otherwise.

Warnings, which do not change the exit status: a text that is the same as English where no
allow-list entry says the word is the same in that language, and a text that names "Kestrine" a
different number of times than English does.
"""

import json
import re
import sys
from pathlib import Path

TAGS = ["en", "ar", "cs", "de", "el", "es", "fi", "fr", "id", "it", "ja", "ko", "nl", "pl", "pt",
        "ro", "ru", "sv", "tr", "uk", "zh-Hans", "zh-Hant"]

APP_TITLE = "Kestrine"

LANGUAGE_NAMES = {
    "en": "English", "ar": "العربية", "cs": "Čeština", "de": "Deutsch", "el": "Ελληνικά",
    "es": "Español", "fi": "Suomi", "fr": "Français", "id": "Indonesian", "it": "Italiano",
    "ja": "日本語", "ko": "한국어", "nl": "Nederlands", "pl": "Polski", "pt": "Português",
    "ro": "Română", "ru": "Русский", "sv": "Svenska", "tr": "Türkçe", "uk": "Українська",
    "zh-Hans": "简体中文", "zh-Hant": "繁體中文",
}

# A non-empty marker means the translation was reviewed and no notice is shown for it.
REVIEWED = {"en": "Yes", "fi": "Yes", "it": "Yes", "ru": "Да"}

LATIN_PLATFORMS = ["Android", "iOS", "Mac", "Windows", "Linux"]
PLATFORMS = {
    "ar": ["أندرويد", "iOS", "ماك", "ويندوز", "لينكس"],
    "ja": ["アンドロイド", "iOS", "マック", "ウィンドウズ", "リナックス"],
    "ko": ["안드로이드", "iOS", "맥", "윈도우", "리눅스"],
}
UNKNOWN_AND_THIS_DEVICE = {
    "en": ["Unknown", "This Device"],
    "ar": ["غير معروف", "هذا الجهاز"], "cs": ["Neznámé", "Toto zařízení"],
    "de": ["Unbekannt", "Dieses Gerät"], "el": ["Άγνωστη", "Αυτή η Συσκευή"],
    "es": ["Desconocido", "Este Dispositivo"], "fi": ["Tuntematon", "Tämä laite"],
    "fr": ["Inconnu", "Cet appareil"], "id": ["Tidak Diketahui", "Perangkat Ini"],
    "it": ["Sconosciuto", "Questo dispositivo"], "ja": ["不明", "このデバイス"],
    "ko": ["알 수 없음", "이 디바이스"], "nl": ["Onbekend", "Dit Apparaat"],
    "pl": ["Nieznane", "To urządzenie"], "pt": ["Desconhecido", "Este dispositivo"],
    "ro": ["Necunoscut", "Acest Dispozitiv"], "ru": ["Неизвестные", "Это устройство"],
    "sv": ["Okänd", "Denna enhet"], "tr": ["Bilinmeyen", "Bu Cihaz"],
    "uk": ["Невідомий", "Цей пристрій"], "zh-Hans": ["未知", "本设备"], "zh-Hant": ["未知", "此裝置"],
}

MOVED_TO_TRASH = {
    "en": ("Moved to Trash", "({count}) Moved to Trash"),
    "ar": ("المحول إلى السلة", "المحول إلى السلة ({count})"),
    "cs": ("Přesunuto do koše", "({count}) přesunuto do koše"),
    "de": ("In den Papierkorb verschoben", "({count}) In den Papierkorb verschoben"),
    "el": ("Μετακινήθηκε στον κάδο", "({count}) Μετακινήθηκε στον κάδο"),
    "es": ("Movido a la Papelera", "({count}) movidos a la Papelera"),
    "fi": ("Siirrettiin roskakoriin", "{count} siirrettiin roskakoriin"),
    "fr": ("Déplacé à la corbeille", "({count}) Déplacés à la corbeille"),
    "id": ("Dipindahkan ke Sampah", "({count}) Dipindahkan ke Sampah"),
    "it": ("Spostato nel Cestino", "({count}) Spostati nel Cestino"),
    "ja": ("ゴミ箱に移動されました", "({count}) 個をゴミ箱に移動しました"),
    "ko": ("휴지통 이동", "휴지통 이동 ({count})"),
    "nl": ("Verplaatst naar Prullenbak", "({count}) Verplaatst naar Prullenbak"),
    "pl": ("Przeniesiono do Kosza", "({count}) Przeniesiono do Kosza"),
    "pt": ("Movido para Lixeira", "({count}) Movidos para Lixeira"),
    "ro": ("Mutat la coș", "({count}) Mutate la coș"),
    "ru": ("Перемещено в Корзину", "Перемещено в Корзину ({count})"),
    "sv": ("Flyttad till Papperskorgen", "({count}) Flyttad till Papperskorgen"),
    "tr": ("Çöpe Taşındı", "({count}) Çöpe Taşındı"),
    "uk": ("Переміщено в кошик", "({count}) Переміщено в кошик"),
    "zh-Hans": ("已移动到垃圾桶", "({count}) 已移动到垃圾桶"),
    "zh-Hant": ("已移至垃圾桶", "({count}) 已移至垃圾桶"),
}
# Where the three trash messages put their count: the same place within a locale.
COUNT_AFTER = {"ar", "ko", "ru"}
COUNT_BARE_FIRST = {"fi"}
TRASH_MESSAGES = ["messages.movedToTrash", "messages.deletedPermanently", "messages.restored"]
BARE_COUNT_MESSAGES = ["messages.imagesAdded", "gallery.filesSelected"]
FILES_SELECTED_OTHER = {
    "ar": "تم تحديد {count} ملفات",
    "ko": "선택된 파일 {count}개",
    "ru": "Выбрано файлов: {count}",
}

# The only keys a locale may leave out, so that they show in English.
INHERITED = {"fi": {"errors.unpaired", "errors.noCapturePermission",
                    "errors.blockedByAnotherSession", "errors.offline"}}

# The approval dialog's edit button opens the edit dialog and says so with its title.
SAME_TEXT = [("pairingRequest.editName", "editDevice.title")]

# Given word for word; every other locale's title is free but keeps "GPT-4".
NOTICE_TITLES = {"de": "Übersetzt von GPT-4!", "fr": "Traduit par GPT-4!", "ja": "GPT-4による翻訳!",
                 "zh-Hans": "由 GPT-4 翻译！"}

# The only text that may be empty (see REVIEWED).
MAY_BE_EMPTY = {"translationNotice.reviewed"}

# Texts that may read exactly as in English without a warning: words every language here writes
# the English way, and per locale the texts (by path, plural forms as "key.form") that language
# writes the same. The fixed values (FIXED_PATHS) are checked on their own and never warned about.
SAME_IN_EVERY_LOCALE = {"OK", "IP", "OS", "Monitor", APP_TITLE}
SAME_AS_ENGLISH = {
    "cs": {"settings.port", "networkSettings.port"},
    "de": {"gallery.filter", "settings.port", "networkSettings.port", "settings.themeModeLabels.system",
           "about.version", "imageEditor.original"},
    "es": {"errors.error", "imageEditor.original"},
    "fr": {"common.menu", "devicesPage.capture", "capture.title", "settings.port", "networkSettings.port",
           "settings.options", "settings.sections.application", "imageEditor.original", "fileInfo.source"},
    "id": {"common.menu", "gallery.filter", "settings.port", "networkSettings.port"},
    "it": {"common.menu", "gallery.filesSelected.one"},
    "nl": {"common.menu", "errors.offline", "gallery.filter", "help.title"},
    "pl": {"common.menu", "settings.port", "networkSettings.port"},
    "pt": {"common.menu", "imageEditor.original"},
    "ro": {"settings.port", "networkSettings.port", "imageEditor.original"},
    "sv": {"settings.port", "networkSettings.port", "settings.themeModeLabels.system", "about.version",
           "imageEditor.original"},
    "tr": {"settings.port", "networkSettings.port"},
}
FIXED_PATHS = {"appTitle", "languageName", "deviceTypes", "translationNotice.reviewed",
               "translationNotice.noticeTitle"}

HELP_KEY = "help.content"
HELP_POINTS = [2, 4, 4, 2]
HELP_HEADING = re.compile(r"^([1-9])\. \*\*[^*\n]+\*\*\s?[:：]$")
HELP_POINT = re.compile(r"^\t- \S.*$")
# The help text is rendered as Markdown: an image, a link or raw HTML in a translation would make
# the program fetch an address or show a local file, and an address or a mail link is one click
# from leaving the program. None of them belongs in a help text.
HELP_FORBIDDEN = [("<", "raw HTML"), ("![", "an image"), ("](", "a link"), ("://", "an address"),
                  ("www.", "an address"), ("@", "a mail address")]

PLACEHOLDER = re.compile(r"\{([A-Za-z]+)\}")


def is_plural(value):
    return isinstance(value, dict) and "other" in value and all(isinstance(v, str) for v in value.values())


def flatten(tree, prefix=""):
    """Maps each text path to its value: a string, a list of strings or a plural object."""
    out = {}
    for key, value in tree.items():
        path = prefix + key
        if isinstance(value, dict) and not is_plural(value):
            out.update(flatten(value, path + "."))
        else:
            out[path] = value
    return out


def no_duplicates(pairs):
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise ValueError(f"key \"{key}\" is given twice")
        seen[key] = value
    return seen


def load(path):
    raw = Path(path).read_bytes()
    if raw.startswith(b"\xef\xbb\xbf"):
        raise ValueError("starts with a byte order mark; save it as UTF-8 without one")
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        raise ValueError(f"not valid UTF-8 at byte {error.start}") from None
    return json.loads(text, object_pairs_hook=no_duplicates), text


def normal_form(tree, depth=0):
    """The one layout of a language file, so that exports and diffs are stable: groups one key per
    line indented by two spaces, each text, list or plural object on its key's line, characters
    written as themselves, and a final newline."""
    pad = "  " * (depth + 1)
    lines = []
    for key, value in tree.items():
        if isinstance(value, dict) and not is_plural(value):
            body = normal_form(value, depth + 1)
        else:
            body = json.dumps(value, ensure_ascii=False)
        lines.append(f"{pad}{json.dumps(key, ensure_ascii=False)}: {body}")
    text = "{\n" + ",\n".join(lines) + "\n" + "  " * depth + "}"
    return text + "\n" if depth == 0 else text


def kind_of(value):
    if isinstance(value, str):
        return "text"
    if isinstance(value, list):
        return "list"
    if isinstance(value, dict):
        return "plural"
    return type(value).__name__


def placeholders(text):
    return sorted(set(PLACEHOLDER.findall(text)))


def check_form(problems, where, english, text):
    if placeholders(text) != placeholders(english):
        problems.append(f"{where}: placeholders {placeholders(text)} differ from English {placeholders(english)}")
    stray = PLACEHOLDER.sub("", text)
    if "{" in stray or "}" in stray:
        problems.append(f"{where}: a brace that is not part of a placeholder")
    if text.count("\n") != english.count("\n"):
        problems.append(f"{where}: {text.count(chr(10))} line breaks, English has {english.count(chr(10))}")


def check_help(problems, where, text):
    for marker, what in HELP_FORBIDDEN:
        if marker in text:
            problems.append(f"{where}: holds {marker!r} ({what}); the help text may hold plain text only")
    lines = text.split("\n")
    sections = []
    for number, line in enumerate(lines, 1):
        heading = HELP_HEADING.match(line)
        if heading:
            if int(heading.group(1)) != len(sections) + 1:
                problems.append(f"{where}: line {number}: section number {heading.group(1)} out of order")
            sections.append(0)
        elif HELP_POINT.match(line) and sections:
            sections[-1] += 1
        else:
            problems.append(f"{where}: line {number} is neither \"N. **Heading**:\" nor \"<tab>- point\": {line!r}")
    if sections != HELP_POINTS:
        problems.append(f"{where}: sections with {sections} points, expected {HELP_POINTS}")


def check_fixed(problems, tag, texts):
    def expect(path, wanted):
        if path in texts and texts[path] != wanted:
            problems.append(f"{path}: must be {wanted!r}, found {texts[path]!r}")

    expect("appTitle", APP_TITLE)
    expect("languageName", LANGUAGE_NAMES[tag])
    expect("translationNotice.reviewed", REVIEWED.get(tag, ""))
    expect("deviceTypes", PLATFORMS.get(tag, LATIN_PLATFORMS) + UNKNOWN_AND_THIS_DEVICE[tag])
    one, other = MOVED_TO_TRASH[tag]
    expect("messages.movedToTrash", {"one": one, "other": other})
    if tag in FILES_SELECTED_OTHER and is_plural(texts.get("gallery.filesSelected")):
        expect("gallery.filesSelected", {**texts["gallery.filesSelected"], "other": FILES_SELECTED_OTHER[tag]})

    if tag in NOTICE_TITLES:
        expect("translationNotice.noticeTitle", NOTICE_TITLES[tag])
    title = texts.get("translationNotice.noticeTitle")
    if isinstance(title, str):
        if tag in ("en", "ar"):
            expect("translationNotice.noticeTitle", "Translated by GPT-4!")
        elif tag == "fi":
            if not title.strip() or "GPT-4" in title:
                problems.append("translationNotice.noticeTitle: fi credits its translator, not GPT-4")
        elif "GPT-4" not in title or title == "Translated by GPT-4!":
            problems.append("translationNotice.noticeTitle: must be translated and keep \"GPT-4\"")

    for path in TRASH_MESSAGES:
        value = texts.get(path)
        if not is_plural(value):
            continue
        other = value["other"]
        if tag in COUNT_AFTER:
            ok = other.endswith(" ({count})")
        elif tag in COUNT_BARE_FIRST:
            ok = other.startswith("{count} ")
        else:
            ok = other.startswith("({count}) ")
        if not ok:
            problems.append(f"{path}: the other form puts its count in a place unlike this locale's: {other!r}")
    for path in BARE_COUNT_MESSAGES:
        value = texts.get(path)
        if is_plural(value) and "({count})" in value["other"]:
            problems.append(f"{path}: the count stands bare in the sentence, not in parentheses")

    for path, source in SAME_TEXT:
        if path in texts and source in texts and texts[path] != texts[source]:
            problems.append(f"{path}: must equal {source} ({texts[source]!r})")


def forms_of(value):
    """The texts of a value: the string itself, the list's entries or the plural forms."""
    if isinstance(value, str):
        return [("", value)]
    if isinstance(value, list):
        return [(f"[{index}]", item) for index, item in enumerate(value) if isinstance(item, str)]
    if isinstance(value, dict):
        return [(f".{form}", text) for form, text in value.items() if isinstance(text, str)]
    return []


def check_empty(problems, texts):
    for key, value in texts.items():
        if key in MAY_BE_EMPTY:
            continue
        for suffix, text in forms_of(value):
            if not text.strip():
                problems.append(f"{key}{suffix}: empty text")


def first_difference(text, wanted):
    for number, (line, expected) in enumerate(zip(text.split("\n"), wanted.split("\n")), 1):
        if line != expected:
            return number
    return min(text.count("\n"), wanted.count("\n")) + 1


def warnings_for(tag, english, texts):
    found = []
    if tag == "en":
        return found
    allowed = SAME_AS_ENGLISH.get(tag, set())
    for key, value in texts.items():
        base = english.get(key)
        if base is None or kind_of(value) != kind_of(base):
            continue
        if key not in FIXED_PATHS and not isinstance(value, list):
            english_forms = dict(forms_of(base))
            for suffix, text in forms_of(value):
                path = key + suffix
                if text == english_forms.get(suffix) and text not in SAME_IN_EVERY_LOCALE and path not in allowed:
                    found.append(f"{path}: same as English ({text!r}): a forgotten text, or a word to add "
                                 f"to SAME_AS_ENGLISH")
        mentions = sum(text.count(APP_TITLE) for _, text in forms_of(value))
        english_mentions = sum(text.count(APP_TITLE) for _, text in forms_of(base))
        if mentions != english_mentions:
            found.append(f"{key}: \"{APP_TITLE}\" occurs {mentions} time(s), English has {english_mentions}")
    return found


def check_file(english, path, warnings=None):
    tag = path.stem
    if tag not in TAGS:
        return [f"file name \"{path.name}\" names no locale (expected one of {', '.join(TAGS)})"]
    try:
        tree, raw = load(path)
    except (OSError, ValueError) as error:
        return [f"cannot read: {error}"]
    texts = flatten(tree)

    problems = []
    wanted = normal_form(tree)
    if raw != wanted:
        problems.append(f"not in the normal form (two-space indent, each text, list or plural object on "
                        f"its key's line, no escaped characters, final newline): line "
                        f"{first_difference(raw, wanted)} differs")
    inherited = INHERITED.get(tag, set())
    for key in english:
        if key not in texts and key not in inherited:
            problems.append(f"{key}: missing")
        elif key in texts and key in inherited:
            problems.append(f"{key}: must be left out so that it shows in English")
    for key in texts:
        if key not in english:
            problems.append(f"{key}: no such key in English")

    for key, value in texts.items():
        base = english.get(key)
        if base is None:
            continue
        if kind_of(value) != kind_of(base):
            problems.append(f"{key}: a {kind_of(value)}, English has a {kind_of(base)}")
            continue
        if isinstance(value, str):
            check_form(problems, key, base, value)
            if key == HELP_KEY:
                check_help(problems, key, value)
        elif isinstance(value, list):
            if len(value) != len(base) or not all(isinstance(item, str) for item in value):
                problems.append(f"{key}: must be a list of {len(base)} texts")
        else:
            if set(value) != {"one", "other"}:
                problems.append(f"{key}: plural forms {sorted(value)}, only \"one\" and \"other\" are allowed")
            for form in ("one", "other"):
                if isinstance(value.get(form), str):
                    check_form(problems, f"{key}.{form}", base[form], value[form])
    check_empty(problems, texts)
    check_fixed(problems, tag, texts)
    if warnings is not None:
        warnings.extend(warnings_for(tag, english, texts))
    return problems


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    english_path = Path(argv[1])
    try:
        english = flatten(load(english_path)[0])
    except (OSError, ValueError) as error:
        print(f"{english_path}: cannot read: {error}")
        return 1
    files = []
    failed = False
    for arg in argv[2:] or [str(english_path)]:
        target = Path(arg)
        if target.is_dir():
            files.extend(sorted(target.glob("*.json")))
            for tag in TAGS:
                if not (target / f"{tag}.json").is_file():
                    print(f"{tag}.json: missing from {target}; every locale needs its language file")
                    failed = True
        else:
            files.append(target)

    warning_count = 0
    for path in files:
        warnings = []
        problems = check_file(english, path, warnings)
        for problem in problems:
            print(f"{path.name}: {problem}")
        for warning in warnings:
            print(f"{path.name}: warning: {warning}")
        failed = failed or bool(problems)
        warning_count += len(warnings)
    print(f"checked {len(files)} language file(s), {warning_count} warning(s): {'FAILED' if failed else 'ok'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
