#include "update/FirmwareImage.h"

#include "update/HexImageCheck.h"

#include <QFile>
#include <QRegularExpression>

namespace {

const QString PanelResource = QStringLiteral(":/firmware/panel.txt");
const QString ModuleResource = QStringLiteral(":/firmware/module.txt");

// A non-negative decimal number, or -1.
int decimal(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // The pattern allows digits only, so a sign or a blank gives -1. A number too large for int,
    // such as "99999999999", also fails toInt and gives -1.
    if (!digits.match(text).hasMatch()) return -1;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : -1;
}

}  // namespace

// The resources live in this static library; registering them here pulls them into the program.
static void initFirmwareResources() { Q_INIT_RESOURCE(firmware); }

TFirmwareImage::TFirmwareImage(const QStringList& lines) : lines_(lines) { parseVersion(); }

TFirmwareImage TFirmwareImage::FromBytes(const QByteArray& bytes) {
    QStringList lines;
    for (const std::string& line : SplitTextLines(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        lines << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    return TFirmwareImage(lines);
}

TFirmwareImage TFirmwareImage::FromResource(const QString& path) {
    initFirmwareResources();
    QFile file(path);
    // An empty image, not an exception, reports a missing or unreadable resource.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return {};
    return FromBytes(bytes);
}

TFirmwareImage TFirmwareImage::LoadPanelImage() { return FromResource(PanelResource); }

TFirmwareImage TFirmwareImage::LoadModuleImage() { return FromResource(ModuleResource); }

void TFirmwareImage::parseVersion() {
    major_ = -1;
    minor_ = -1;
    if (lines_.isEmpty()) return;
    QString rest = lines_.constFirst().mid(4);
    // Without a '.', indexOf gives -1 and mid(0) keeps the whole rest. Example: "XXXXP.12.5"
    // becomes "P.12.5" and then "12.5", so the major number is 12 and the minor number is 5.
    rest = rest.mid(rest.indexOf(QLatin1Char('.')) + 1);
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot < 0) return;
    major_ = decimal(rest.left(dot));
    // The minor number takes everything after the second dot, so a rest of "12.5.1" leaves the
    // minor number at -1.
    minor_ = decimal(rest.mid(dot + 1));
}
