#include "WindowFont.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace quorw::app {
namespace {

QString tahomaOrFallback()
{
    const QString tahoma = QStringLiteral("Tahoma");
    if (QFontDatabase::hasFamily(tahoma))
        return tahoma;
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        if (QFile::exists(QString::fromUtf8(file)))
            QFontDatabase::addApplicationFont(QString::fromUtf8(file));
    }
    if (QFontDatabase::hasFamily(tahoma))
        return tahoma;
    for (const QString& family : {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}) {
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    return {};
}

} // namespace

QFont windowFont()
{
    static const QString family = tahomaOrFallback();
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace quorw::app
