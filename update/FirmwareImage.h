#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One firmware image as the update offers it: a text of 8-bit lines whose line 0 is the version
// line and whose further lines are Intel HEX data records, and the version read from line 0.
//
// Version line: the first 4 characters are skipped, then everything up to and including the
// first '.'; the text up to the next '.' is the major number and the text after it the minor
// number, both decimal. A number that does not read stays -1.
class TFirmwareImage {
public:
    TFirmwareImage() = default;
    explicit TFirmwareImage(const QStringList& lines);

    // The text split into lines (ended by CR LF, CR or LF), each byte one character.
    static TFirmwareImage FromBytes(const QByteArray& bytes);
    // The image embedded as a resource; empty when the resource is absent or unreadable.
    static TFirmwareImage FromResource(const QString& path);
    // The embedded panel image (resource 1) and module image (resource 2).
    static TFirmwareImage LoadPanelImage();
    static TFirmwareImage LoadModuleImage();

    const QStringList& Lines() const { return lines_; }
    bool IsEmpty() const { return lines_.isEmpty(); }
    // Line 0; empty for an empty image.
    QString VersionLine() const { return lines_.isEmpty() ? QString() : lines_.constFirst(); }
    int Major() const { return major_; }
    int Minor() const { return minor_; }
    bool VersionKnown() const { return major_ >= 0 && minor_ >= 0; }

private:
    void parseVersion();

    QStringList lines_;
    int major_ = -1;
    int minor_ = -1;
};
