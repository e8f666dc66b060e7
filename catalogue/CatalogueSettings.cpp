#include "CatalogueSettings.h"

#include "CatalogueError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace quorw::catalogue {

namespace {

const QStringList kSslModes{QStringLiteral("disable"),   QStringLiteral("allow"),
                            QStringLiteral("prefer"),    QStringLiteral("require"),
                            QStringLiteral("verify-ca"), QStringLiteral("verify-full")};

// QSettings splits an unquoted value at its commas; a password may hold them.
std::optional<QString> readText(const QSettings& ini, const QString& key)
{
    const QVariant value = ini.value(key);
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

} // namespace

CatalogueSettings CatalogueSettings::fromIniFile(const QString& path)
{
    CatalogueSettings settings;
    const QString fileName = QFileInfo(path).fileName();
    if (!QFileInfo::exists(path))
        return settings;
    if (!QFileInfo(path).isReadable())
        throw SettingsError(QStringLiteral("Fisierul %1 nu poate fi citit.").arg(path).toStdString());

    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw SettingsError(
            QStringLiteral("Fisierul %1 nu poate fi citit: formatul nu este cel al unui fisier .ini.")
                .arg(path)
                .toStdString());
    ini.beginGroup(QStringLiteral("Catalogue"));

    if (auto v = readText(ini, QStringLiteral("Server")))
        settings.server = *v;
    if (auto v = readText(ini, QStringLiteral("Port"))) {
        bool ok = false;
        const int port = v->trimmed().toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            throw SettingsError(
                QStringLiteral("Setarea Port din %1 nu este un numar intre 1 si 65535: \"%2\"")
                    .arg(fileName, *v)
                    .toStdString());
        settings.port = port;
    }
    if (auto v = readText(ini, QStringLiteral("Database")))
        settings.database = *v;
    if (auto v = readText(ini, QStringLiteral("Username")))
        settings.username = *v;
    if (auto v = readText(ini, QStringLiteral("Password")); v && !v->isEmpty())
        settings.password = *v;
    if (auto v = readText(ini, QStringLiteral("SslMode"))) {
        const QString mode = v->trimmed().toLower();
        if (!kSslModes.contains(mode))
            throw SettingsError(QStringLiteral("Setarea SslMode din %1 nu este una dintre %2: \"%3\"")
                                    .arg(fileName, kSslModes.join(QStringLiteral(", ")), *v)
                                    .toStdString());
        settings.sslMode = mode;
    }
    return settings;
}

QString defaultSettingsFilePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/UpdateQUORw.ini");
}

} // namespace quorw::catalogue
