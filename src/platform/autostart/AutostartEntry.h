#pragma once

#include <QString>

#include <optional>

namespace kestrine {

// `path` double-quoted for the Exec key of a desktop entry, so that every launcher hands it over
// as one argument unchanged. None when a launcher would refuse or alter it: an empty path, or one
// with "%" (GLib refuses it), "\" (systemd's autostart generator refuses it) or a control
// character (a line break would end the key).
std::optional<QString> quotedExecPath(const QString &path);

// The autostart entry that starts `executablePath` hidden at log-in, or none for a path that
// cannot be quoted.
std::optional<QString> autostartEntryText(const QString &executablePath);

// The program's entry in an XDG autostart folder ("$XDG_CONFIG_HOME/autostart"). The executable's
// path is taken once, when the program starts: after an upgrade replaces the binary the running
// process can no longer read it.
class AutostartEntry {
public:
    AutostartEntry(QString autostartFolder, QString executablePath);

    QString filePath() const;
    // On: writes the entry when it is missing or differs (another path, an older form). Off:
    // removes it. False, with a warning on "AutoStartHelper", when that failed or the path
    // cannot be named in an entry.
    bool apply(bool enable) const;

private:
    QString m_folder;
    QString m_executablePath;
};

} // namespace kestrine
