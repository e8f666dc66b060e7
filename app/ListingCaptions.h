#pragma once

#include <QString>

namespace quorw::app {

// Captions of GroupBox2, which name the view the grid shows.
inline const QString kLatestVersionsCaption = QStringLiteral(" Ultimele versiuni de aplicatii si fisiere");
// Followed directly by the package key.
inline const QString kHistoryCaptionPrefix = QStringLiteral(" Istoric versiuni pentru aplicatia sau fisierul: ");

} // namespace quorw::app
