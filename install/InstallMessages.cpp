/*
 * Builds the Romanian texts the install core shows, each from a package key and, where given, a
 * reason or a folder name. The five recovery texts that report what was done begin with the
 * sentence from interrupted(), so the user first learns which package's install was cut off and
 * then how it was settled. The deferred, failed, pending and unreadable texts have their own
 * openings.
 */
#include "install/InstallMessages.h"

#include "install/FolderSteps.h"
#include "install/InstallJournal.h"

namespace quorw::install {

namespace {

// std::string has no operator+ taking a string_view, so each view is turned into a string before
// it is joined.
std::string str(std::string_view text)
{
    return std::string(text);
}

std::string interrupted(std::string_view key)
{
    return "Instalarea pachetului " + str(key) + " a fost intrerupta.";
}

} // namespace

std::string packageExitCodeMessage(std::string_view key, std::uint32_t exitCode,
                                   std::string_view keptBackupFolder)
{
    // Key "abc", code 3 and kept folder "xyz" give "Pachetul abc s-a terminat cu codul de iesire
    // 3. Folderul vechi a fost pastrat: xyz".
    std::string text = "Pachetul " + str(key) + " s-a terminat cu codul de iesire " + std::to_string(exitCode) + ".";
    // The kept-folder sentence is added only when a name is given.
    if (!keptBackupFolder.empty())
        text += " Folderul vechi a fost pastrat: " + str(keptBackupFolder);
    return text;
}

std::string unfinishedInstallPendingMessage(std::string_view key)
{
    return "Instalarea intrerupta a pachetului " + str(key)
         + " nu este incheiata. Reporniti UpdateQUORw dupa ce pachetul s-a terminat.";
}

std::string lockFailedMessage(std::string_view reason)
{
    return "UpdateQUORw nu poate bloca folderul programului pentru update: " + str(reason);
}

std::string recoveredFolderMovedBackMessage(std::string_view key)
{
    return interrupted(key) + " Folderul vechi " + str(key) + " a fost pus la loc. Reluati update-ul pentru "
         + str(key) + ".";
}

std::string recoveredReportCarriedMessage(std::string_view key, std::string_view keptBackupFolder)
{
    return interrupted(key) + " Fisierul " + str(kCarriedReportFileName) + " a fost pus in folderul " + str(key)
         + ". Folderul vechi a fost pastrat: " + str(keptBackupFolder);
}

std::string recoveredInstallCompletedMessage(std::string_view key, bool reportCarried)
{
    // With reportCarried the sentence goes on after a colon to name the carried report and the
    // folder; without it, it ends right after "acum".
    std::string text = interrupted(key) + " Instalarea a fost incheiata acum";
    if (reportCarried)
        text += ": fisierul " + str(kCarriedReportFileName) + " a fost pus in folderul " + str(key);
    return text + ".";
}

std::string recoveredFolderRemovedMessage(std::string_view key)
{
    return interrupted(key) + " Folderul " + str(key) + " a fost sters. Reluati update-ul pentru " + str(key) + ".";
}

std::string recoveredNothingToMoveMessage(std::string_view key)
{
    return interrupted(key) + " Reluati update-ul pentru " + str(key) + ".";
}

std::string recoveryDeferredMessage(std::string_view key)
{
    return "Pachetul " + str(key) + ", pornit de o instalare intrerupta, ruleaza inca. Instalarea lui va fi "
           "incheiata la urmatoarea pornire a UpdateQUORw.";
}

std::string recoveryFailedMessage(std::string_view key, std::string_view reason)
{
    return "Instalarea intrerupta a pachetului " + str(key) + " nu a putut fi incheiata: " + str(reason);
}

std::string journalUnreadableMessage(std::string_view reason)
{
    // The journal's own file name goes into the text so the user can find the file that was left
    // in place.
    return "Jurnalul unei instalari intrerupte (" + str(kJournalFileName)
         + ") nu poate fi citit si a fost lasat neatins: " + str(reason);
}

} // namespace quorw::install
