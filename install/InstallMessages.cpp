#include "install/InstallMessages.h"

#include "install/FolderSteps.h"
#include "install/InstallJournal.h"

namespace quorw::install {

namespace {

std::string S(std::string_view text)
{
    return std::string(text);
}

std::string Interrupted(std::string_view key)
{
    return "Instalarea pachetului " + S(key) + " a fost intrerupta.";
}

} // namespace

std::string PackageExitCodeMessage(std::string_view key, std::uint32_t exitCode,
                                   std::string_view keptBackupFolder)
{
    std::string text = "Pachetul " + S(key) + " s-a terminat cu codul de iesire " + std::to_string(exitCode) + ".";
    if (!keptBackupFolder.empty())
        text += " Folderul vechi a fost pastrat: " + S(keptBackupFolder);
    return text;
}

std::string UnfinishedInstallPendingMessage(std::string_view key)
{
    return "Instalarea intrerupta a pachetului " + S(key)
         + " nu este incheiata. Reporniti UpdateQUORw dupa ce pachetul s-a terminat.";
}

std::string LockFailedMessage(std::string_view reason)
{
    return "UpdateQUORw nu poate bloca folderul programului pentru update: " + S(reason);
}

std::string RecoveredFolderMovedBackMessage(std::string_view key)
{
    return Interrupted(key) + " Folderul vechi " + S(key) + " a fost pus la loc. Reluati update-ul pentru "
         + S(key) + ".";
}

std::string RecoveredReportCarriedMessage(std::string_view key, std::string_view keptBackupFolder)
{
    return Interrupted(key) + " Fisierul " + S(kCarriedReportFileName) + " a fost pus in folderul " + S(key)
         + ". Folderul vechi a fost pastrat: " + S(keptBackupFolder);
}

std::string RecoveredInstallCompletedMessage(std::string_view key, bool reportCarried)
{
    std::string text = Interrupted(key) + " Instalarea a fost incheiata acum";
    if (reportCarried)
        text += ": fisierul " + S(kCarriedReportFileName) + " a fost pus in folderul " + S(key);
    return text + ".";
}

std::string RecoveredFolderRemovedMessage(std::string_view key)
{
    return Interrupted(key) + " Folderul " + S(key) + " a fost sters. Reluati update-ul pentru " + S(key) + ".";
}

std::string RecoveredNothingToMoveMessage(std::string_view key)
{
    return Interrupted(key) + " Reluati update-ul pentru " + S(key) + ".";
}

std::string RecoveryDeferredMessage(std::string_view key)
{
    return "Pachetul " + S(key) + ", pornit de o instalare intrerupta, ruleaza inca. Instalarea lui va fi "
           "incheiata la urmatoarea pornire a UpdateQUORw.";
}

std::string RecoveryFailedMessage(std::string_view key, std::string_view reason)
{
    return "Instalarea intrerupta a pachetului " + S(key) + " nu a putut fi incheiata: " + S(reason);
}

std::string JournalUnreadableMessage(std::string_view reason)
{
    return "Jurnalul unei instalari intrerupte (" + S(kJournalFileName)
         + ") nu poate fi citit si a fost lasat neatins: " + S(reason);
}

} // namespace quorw::install
