#include "ui/FormIncl.h"

#include <QFileInfo>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/FormPersistence.h"
#include "ui/IniFile.h"

TformIncl::TformIncl(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox1"));
    scrollBox_->setFrameShape(QFrame::NoFrame);
    scrollBox_->setWidgetResizable(true);
    content_ = new QWidget;
    scrollBox_->setWidget(content_);
    layout->addWidget(scrollBox_);
}

void TformIncl::ClearPage()
{
    ClearFormValues(*this);
}

void TformIncl::ResetChangeMarks()
{
    ResetFormMarks(*this);
}

void TformIncl::LoadFromIni(TIniFile& ini)
{
    LoadFormFromIni(ini, *this);
}

void TformIncl::SaveToIni(TIniFile& ini)
{
    SaveFormToIni(ini, *this);
}

void TformIncl::SetDefaults()
{
    SetFormDefaults(*this);
}

void TformIncl::BuildNameIndex()
{
    if (indexBuilt_)
        return;
    indexBuilt_ = true;
    const QList<QObject*> objects = findChildren<QObject*>();
    for (QObject* o : objects) {
        const QString key = o->objectName().toCaseFolded();
        if (!key.isEmpty() && !index_.contains(key))
            index_.insert(key, o);
    }
}

QObject* TformIncl::FindControl(const QString& name) const
{
    return index_.value(name.toCaseFolded(), nullptr);
}

void TformIncl::LogLine(const QString& text) const
{
    if (logLine_)
        logLine_(text);
    else
        qWarning("%s", qUtf8Printable(text));
}

void TformIncl::ReportRefused(const TIniFile& ini, const QString& text) const
{
    const QString file = QFileInfo(ini.FileName()).fileName();
    LogLine(file.isEmpty() ? text : file + QStringLiteral(": ") + text);
}
