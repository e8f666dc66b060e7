#include "app/WindowFont.h"

#include <QFontDatabase>
#include <QStringList>

#include <initializer_list>

namespace quorw::app {
namespace {

QString firstInstalled(std::initializer_list<QString> families)
{
    for (const QString& family : families) {
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    return {};
}

QFont elevenPixels(const QString& family, QFont::Weight weight)
{
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPixelSize(11);
    font.setWeight(weight);
    return font;
}

QString gridFamily()
{
    static const QString family = firstInstalled({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                                                  QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    return family;
}

} // namespace

QFont windowFont()
{
    // Wine's stand-in Tahoma is not used: its bold face has regular outlines,
    // so bold captions would not show, and its wider glyphs wrap the
    // instruction text. Liberation Sans has real bold and fits the layout.
    static const QString family = firstInstalled(
        {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    return elevenPixels(family, QFont::Normal);
}

QFont gridFont() { return elevenPixels(gridFamily(), QFont::Normal); }

QFont gridHeaderFont() { return elevenPixels(gridFamily(), QFont::Bold); }

} // namespace quorw::app
