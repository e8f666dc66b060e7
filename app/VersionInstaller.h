#pragma once

#include "catalogue/PackageDownload.h"
#include "catalogue/PublicKeyRing.h"
#include "catalogue/Timestamp.h"
#include "install/InstallPackage.h"

#include <QString>

namespace quorw::app {

// Installs one version of the catalogue into the program directory: its
// package streamed from the catalogue on a connection of its own, checked
// against the vendor's keys when there are any, then put in place by the
// install core's steps. The window and the command line install through it
// alike.
class VersionInstaller {
public:
    VersionInstaller(catalogue::CatalogueSettings settings, const catalogue::PublicKeyRing& publicKeys,
                     catalogue::PackageDownloadOptions options = {});

    install::InstallResult install(const QString& key, const catalogue::Timestamp& dataVer,
                                   install::RunMode mode, install::InstallHost& host) const;

private:
    catalogue::CatalogueSettings settings_;
    catalogue::PackageDownloadOptions options_;
};

} // namespace quorw::app
