#include "WindowFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace quorw::app {
namespace {

QString tahomaOrFallback()
{
    // Wine's stand-in Tahoma is not used: its bold face has regular outlines,
    // so bold captions would not show, and its wider glyphs wrap the
    // instruction text. Liberation Sans has real bold and fits the layout.
    for (const QString& family : {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                                  QStringLiteral("DejaVu Sans")}) {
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
