/*
 * Each install builds a PackageVersion from the key and the canonical form of the server's
 * timestamp text. It also builds a PackageDownload from the stored settings and options, then
 * hands both, with the run mode and host, to InstallPackage.
 */
#include "app/VersionInstaller.h"

#include "catalogue/SignatureCheck.h"

#include <memory>

namespace quorw::app {

VersionInstaller::VersionInstaller(catalogue::CatalogueSettings settings,
                                   const catalogue::PublicKeyRing& publicKeys,
                                   catalogue::PackageDownloadOptions options)
    : settings_(std::move(settings)), options_(std::move(options))
{
    // With no public keys, options_.check stays as the caller passed it. Otherwise it is replaced
    // by one SignatureCheck over those keys, which every later download shares.
    if (!publicKeys.empty())
        options_.check = std::make_shared<catalogue::SignatureCheck>(publicKeys);
}

install::InstallResult VersionInstaller::install(const QString& key, const catalogue::Timestamp& dataVer,
                                                 install::RunMode mode, install::InstallHost& host) const
{
    const install::PackageVersion version{key.toStdString(),
                                          install::canonicalVersionTime(dataVer.serverText)};
    catalogue::PackageDownload source(settings_, key, dataVer, options_);
    return install::InstallPackage(version, mode, source, host);
}

} // namespace quorw::app
