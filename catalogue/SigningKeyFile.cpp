/*
 * Creates and reads signing-key files, each made of a comment line, a "Key-Id:" line and the key's
 * PEM text. writeNewKeyFile checks the id and makes the folder owner-only when it has to create
 * it. It then writes the whole text to an owner-only temporary file, syncs it and renames it into
 * place, never overwriting an existing file. readKeyFile caps the size, finds the id line before
 * the PEM block and parses the key. Buffers that held key text are wiped when they leave scope,
 * and each failure is a KeyFileError naming the path.
 */
#include "catalogue/SigningKeyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <openssl/crypto.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quorw::catalogue {

namespace {

// Larger files are refused before reading, and the read itself asks for at most one byte more than
// this.
constexpr qint64 kLargestKeyFile = 64 * 1024;
constexpr std::string_view kIdLabel = "Key-Id:";

// Wipes a buffer that held the secret key before it is freed.
template <typename Buffer>
struct Wipe {
    Buffer& buffer;
    // The destructor also runs when an exception leaves the scope, so the buffer is wiped however
    // the function exits.
    ~Wipe() { OPENSSL_cleanse(buffer.data(), static_cast<std::size_t>(buffer.size())); }
};

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw KeyFileError(QStringLiteral("key file %1: %2").arg(QDir::toNativeSeparators(path), reason).toStdString());
}

bool syncToDisk(QFile& file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    // flush only hands the data to the system. fsync puts it on storage before the rename gives
    // the file its name.
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

void syncDirectory(const QString& dir)
{
#ifdef Q_OS_UNIX
    // Syncing the folder records the rename itself. Failures here are ignored.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    (void)dir;
#endif
}

} // namespace

bool isValidKeyId(std::string_view id)
{
    // Ids become file names. A leading . or -, or any character outside the set, is refused, so
    // "release-2" passes while ".x" and "a/b" fail.
    if (id.empty() || id.size() > 64 || id.front() == '.' || id.front() == '-')
        return false;
    for (const char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.'
                        || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

QString writeNewKeyFile(const QString& dir, const SigningKey& key)
{
    if (!isValidKeyId(key.id))
        throw KeyFileError("key id \"" + key.id + "\" is not 1 to 64 of A-Z a-z 0-9 . _ - (not starting with . or -)");
    const QString path = QDir(dir).filePath(QString::fromStdString(key.id) + QStringLiteral(".key"));
    if (!QFileInfo(dir).isDir()) {
        if (QFileInfo::exists(dir))
            fail(path, QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(dir)));
        if (!QDir().mkpath(dir))
            fail(path, QStringLiteral("cannot make folder %1").arg(QDir::toNativeSeparators(dir)));
        // Only a folder created here gets owner-only permissions, and an existing folder is left
        // as it is.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // This early check gives a clear message. The rename below still fails if the name is taken in
    // between.
    if (QFileInfo::exists(path))
        fail(path, QStringLiteral("already exists; a key file is never overwritten"));

    std::string text = "# Signing key of quorw-publish. Keep it secret: whoever has it can publish packages.\n";
    text += kIdLabel;
    text += ' ' + key.id + '\n';
    // Each Wipe is declared after its buffer, so it is destroyed first and cleans the buffer
    // before the memory is freed.
    Wipe<std::string> wipeText{text};
    {
        std::string pem = key.key.toPem();
        Wipe<std::string> wipePem{pem};
        text += pem;
    }

    // Written in full under a temporary name, then given its name in one
    // step that fails if the name has meanwhile been taken.
    QTemporaryFile temporary(QDir(dir).filePath(QStringLiteral(".%1.key.XXXXXX").arg(QString::fromStdString(key.id))));
    if (!temporary.open())
        fail(path, temporary.errorString());
    // Permissions are narrowed before any secret bytes are written.
    temporary.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (temporary.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())
        || !syncToDisk(temporary))
        fail(path, temporary.errorString());
    temporary.close();
    if (!QFile::rename(temporary.fileName(), path)) {
        if (QFileInfo::exists(path))
            fail(path, QStringLiteral("already exists; a key file is never overwritten"));
        fail(path, QStringLiteral("cannot be written in %1").arg(QDir::toNativeSeparators(dir)));
    }
    // After a successful rename the temporary name is gone, so auto-removal is switched off.
    temporary.setAutoRemove(false);
    syncDirectory(dir);
    return path;
}

SigningKey readKeyFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        fail(path, QFileInfo::exists(path) ? QStringLiteral("is not a file") : QStringLiteral("does not exist"));
    if (file.size() > kLargestKeyFile)
        fail(path, QStringLiteral("is too large to be a key file"));
    if (!file.open(QIODevice::ReadOnly))
        fail(path, QStringLiteral("cannot be read: %1").arg(file.errorString()));
    // Asking for one byte past the limit keeps the read bounded even if the file grew after the
    // size check.
    QByteArray text = file.read(kLargestKeyFile + 1);
    Wipe<QByteArray> wipe{text};
    if (file.error() != QFile::NoError)
        fail(path, QStringLiteral("cannot be read: %1").arg(file.errorString()));

    const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
    std::string id;
    bool found = false;
    // Scans line by line and drops a trailing CR. The scan stops at the first Key-Id line or at
    // "-----BEGIN", so an id after the PEM start is never seen. For example, "Key-Id:  dev1 \r"
    // yields "dev1".
    for (std::size_t at = 0; at < view.size() && !found;) {
        std::size_t end = view.find('\n', at);
        if (end == std::string_view::npos)
            end = view.size();
        std::string_view line = view.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.starts_with("-----BEGIN"))
            break;
        if (line.starts_with(kIdLabel)) {
            line.remove_prefix(kIdLabel.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
                line.remove_suffix(1);
            id = std::string(line);
            found = true;
        }
        at = end + 1;
    }
    if (!found)
        fail(path, QStringLiteral("has no \"Key-Id: ID\" line before the key"));
    if (!isValidKeyId(id))
        fail(path, QStringLiteral("its key id is not 1 to 64 of A-Z a-z 0-9 . _ -"));
    try {
        // fromPem is given the whole text, comment and id lines included. Its invalid_argument
        // becomes a KeyFileError carrying the path.
        return {std::move(id), Ed25519SecretKey::fromPem(view)};
    } catch (const std::invalid_argument& e) {
        fail(path, QString::fromUtf8(e.what()));
    }
}

} // namespace quorw::catalogue
