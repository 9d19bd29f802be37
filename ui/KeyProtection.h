#pragma once

#include <QString>

class TIniFile;

// Protection of the master keys kept in ini files. A protected value is "sb1:" followed by
// Base64 of a random nonce and the libsodium secretbox of the key text, sealed with a per-user
// 32-byte key kept in $XDG_CONFIG_HOME/torvix-config/key (~/.config when the variable is
// unset), created with mode 0600 on first use. Only the same user on the same machine can
// read such a value back.
class TKeyProtection {
public:
    // The stored text for `plain`; false when the user's key file cannot be had (nothing
    // then may be stored in clear).
    static bool Protect(const QString& plain, QString& stored);
    // The key text of a stored value: exactly four decimal digits are a plain key and taken
    // unchanged; anything else must unprotect. False when it does not.
    static bool Unprotect(const QString& stored, QString& plain);
    // True when `stored` has the form of a protected value (whether or not it unprotects here).
    static bool IsProtectedForm(const QString& stored);

    // A key of an ini section as Unprotect() reads it; `def` when absent or unreadable.
    static QString ReadKey(const TIniFile& ini, const QString& section, const QString& key,
                           const QString& def);
    // Stores `plain` protected; false, and nothing written, when it cannot be protected.
    static bool WriteKey(TIniFile& ini, const QString& section, const QString& key,
                         const QString& plain);

    static QString KeyFilePath();
    // What keeps the user's key file from being used, in Russian, for the log pane at start: a
    // key file that is there but is not read (no regular file, larger than a key, not readable;
    // it is kept as it is, and no key is protected or unprotected with it), or one that holds no
    // key (replaced by a new key when a key is next stored). Empty when the file holds a key or
    // is not there yet.
    static QString KeyFileProblem();
};
