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
    // then may be stored in clear), and `why`, when given, says why in Russian ("файл ключа …
    // не удалось создать: на диске нет места").
    static bool Protect(const QString& plain, QString& stored, QString* why = nullptr);
    // The key text of a stored value: exactly four decimal digits are a plain key and taken
    // unchanged; anything else must unprotect. False when it does not.
    static bool Unprotect(const QString& stored, QString& plain);
    // True when `stored` has the form of a protected value (whether or not it unprotects here).
    static bool IsProtectedForm(const QString& stored);

    // A key of an ini section as Unprotect() reads it; `def` when absent or unreadable.
    static QString ReadKey(const TIniFile& ini, const QString& section, const QString& key,
                           const QString& def);
    // Stores `plain` protected. When it cannot be protected, it is never written in clear:
    // a value stored before in protected form stays (it may still be read where it was
    // written), any other stored value is removed, and unless `plain` is `factoryKey` (which an
    // absent key gives anyway, so nothing is lost) the ini file notes the key as not saved
    // (TIniFile::Withheld), `what` naming it for the user. False then.
    static bool WriteKey(TIniFile& ini, const QString& section, const QString& key,
                         const QString& plain, const QString& what = {},
                         const QString& factoryKey = {});

    // The message for the end of the run naming the master keys that `ini` lacks because they
    // could not be stored protected, why, and what the file holds in their place; empty when
    // there are none.
    static QString KeysNotSavedMessage(const TIniFile& ini);

    static QString KeyFilePath();
    // What keeps the user's key file from being used, in Russian, for the log pane at start: a
    // key file that is there but is not read (no regular file, larger than a key, not readable;
    // it is kept as it is, and no key is protected or unprotected with it), one that holds no
    // key (replaced by a new key when a key is next stored), or one that is not there and cannot
    // be made. Empty when the file holds a key.
    //
    // A key file that is not there yet is created here, as the first key stored would create
    // it, so that a folder where it cannot be made (not writable, a full file system) is found
    // at start and said, not only when a key is lost at the end of the run.
    static QString KeyFileProblem();
};
