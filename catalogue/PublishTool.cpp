/*
 * Implements a command-line tool with four commands: keygen, publish, sign and verify.
 * runPublishTool picks the command and parses its options against that command's table in
 * commands(). It then calls the command function and maps each kind of exception to one exit
 * status in Exit. Commands that use the catalogue open it through connect, which reads a settings
 * file or the libpq environment. publish and sign pass the signing key and connection to
 * PackagePublisher, and verify uses verifyCatalogue with a PublicKeyRing built from --public.
 */
#include "catalogue/PublishTool.h"

#include "catalogue/CatalogueError.h"
#include "catalogue/CatalogueSettings.h"
#include "catalogue/PackagePublisher.h"
#include "catalogue/PackageSignature.h"
#include "catalogue/PgConnection.h"
#include "catalogue/PublicKeyRing.h"
#include "catalogue/SigningKeyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <libpq-fe.h>

#include <map>
#include <vector>

namespace quorw::catalogue {

namespace {

// These values are the exit statuses the help texts promise; runPublishTool's handlers return
// them.
enum Exit { kDone = 0, kNotAllDone = 1, kBadArguments = 2, kLocalFile = 3, kCatalogue = 4 };

const char kGeneralHelp[] = R"(Usage: quorw-publish COMMAND [OPTIONS] ARGUMENTS

Publishes the QUORw suite's packages into the catalogue with the vendor's
Ed25519 signature (tables ver and ver_sig), and checks those signatures.

Commands:
  keygen ID DIR       make the signing key DIR/ID.key; print its PublicKeys entry
  publish --key SECRET KEY FILE [--notes TEXT | --notes-file F] [--at TIMESTAMP]
                      insert FILE as a new version of KEY with its signature
  sign --key SECRET (--all | KEY [TIMESTAMP]) [--replace]
                      sign versions that are already in ver
  verify --public ID:BASE64 [--public ID:BASE64 ...]
                      check the signature of every version in ver
`quorw-publish COMMAND --help` tells more about one command.

Catalogue connection (publish, sign, verify):
  --settings FILE     section [Catalogue] of an UpdateQUORw.ini
  otherwise libpq's environment: PGHOST, PGPORT, PGDATABASE, PGUSER,
  PGPASSWORD or ~/.pgpass, PGSSLMODE ... The role needs to insert into ver
  and ver_sig (and to create ver_sig once, when it is missing); the updaters
  keep their read-only role.

Exit status:
  0  done: every version valid (verify), signed or already signed (sign)
  1  not everything done: a version is not valid (verify) or could not be
     signed (sign), the version is already in ver (publish), no version matched
  2  bad arguments
  3  a local file cannot be used: key file, package, notes file, settings
     file, key folder
  4  the catalogue refused: connection, login, rights, a statement
)";

const char kKeygenHelp[] = R"(Usage: quorw-publish keygen ID DIR

Makes a new Ed25519 signing key and writes it to DIR/ID.key, readable only by
its owner (DIR is made when missing). An existing file is never overwritten.
Prints the key's PublicKeys entry, ID:BASE64, for section [Integrity] of the
updaters' UpdateQUORw.ini.

ID: 1 to 64 of A-Z a-z 0-9 . _ - (not starting with . or -); it is stored
with each signature (ver_sig.cheie) and names the key in PublicKeys.

The key file is a "Key-Id: ID" line and the key as PKCS#8 PEM, as
`openssl genpkey -algorithm ed25519` writes it. Keep it off the catalogue
server and back it up: whoever holds it can publish packages.

Exit status: 0 written, 2 bad arguments, 3 the file cannot be written or exists.
)";

const char kPublishHelp[] = R"(Usage: quorw-publish publish --key SECRET KEY FILE [--notes TEXT | --notes-file F] [--at TIMESTAMP] [--settings INI]

Inserts FILE as a new version of package KEY into ver, with its release notes
(none by default), and its signature by key file SECRET into ver_sig, in one
transaction: either both rows are there afterwards or neither. Makes table
ver_sig when it is missing.

  --key SECRET      key file written by keygen
  --notes TEXT      release notes (modificari)
  --notes-file F    release notes read from F, UTF-8
  --at TIMESTAMP    the version's timestamp, as PostgreSQL reads it
                    ("2024-05-01 10:00:00.25"); default: now, to the microsecond
  --settings INI    connection settings, see `quorw-publish --help`

Exit status: 0 published, 1 the version is already in ver, 2 bad arguments,
3 a file cannot be read, 4 the catalogue refused.
)";

const char kSignHelp[] = R"(Usage: quorw-publish sign --key SECRET (--all | KEY [TIMESTAMP]) [--replace] [--settings INI]

Signs versions that are already in ver, from the bytes ver holds now: every
version (--all), every version of KEY, or the one of KEY at TIMESTAMP. Makes
table ver_sig when it is missing. One line per version:
  signed / kept the signature by key 'ID' / replaced the signature by key 'ID' /
  not signed: WHY
Each version is committed on its own: a run that stops keeps what it signed,
and running it again signs the rest.

A version that already has a signature keeps it, whoever made it: signing
again would vouch for whatever ver holds now. --replace signs it anew (a new
key, or a package deliberately changed); run verify first.

  --key SECRET      key file written by keygen
  --all             every version in ver
  --replace         replace existing signatures
  --settings INI    connection settings, see `quorw-publish --help`

The server computes each package's SHA-256 (PostgreSQL 11 or later).

Exit status: 0 every version signed or kept, 1 a version could not be signed
or none matched, 2 bad arguments, 3 the key file cannot be used, 4 the
catalogue refused.
)";

const char kVerifyHelp[] = R"(Usage: quorw-publish verify --public ID:BASE64 [--public ID:BASE64 ...] [--settings INI]

Checks every version in ver as the updater does: its ver_sig row must be
signed by one of the given public keys, over the package's size and SHA-256
(computed by the server, PostgreSQL 11 or later). One line per version:
  valid (key 'ID') / missing (WHY) / invalid (WHY)
then a count.

  --public ID:BASE64  a public key as keygen prints it; one value may hold
                      several, separated by blanks, as PublicKeys does
  --settings INI      connection settings, see `quorw-publish --help`

Exit status: 0 every version valid, 1 a version missing or invalid, 2 bad
arguments, 3 the settings file cannot be used, 4 the catalogue refused.
)";

// Thrown for a wrong command line; runPublishTool turns it into exit 2 with a pointer to the
// command's help.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown when a local file cannot be used; it gives exit 3.
struct LocalFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One command's arguments: options by name (a repeated option keeps every
// value), then the positional arguments in order.
struct Arguments {
    std::map<std::string, std::vector<std::string>> options;
    std::vector<std::string> positional;
    bool help = false;

    // For a repeated option this returns the first value; verify reads every value from options
    // directly.
    std::optional<std::string> option(const std::string& name) const
    {
        const auto it = options.find(name);
        if (it == options.end())
            return std::nullopt;
        return it->second.front();
    }
    // A flag is stored with an empty-string value, so presence is what counts.
    bool flag(const std::string& name) const { return options.contains(name); }
};

// An option a command accepts.
struct KnownOption {
    std::string name;
    bool takesValue = false;
    bool repeats = false;
};

Arguments parseArguments(const QStringList& words, const std::vector<KnownOption>& known)
{
    Arguments parsed;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const std::string word = words[i].toStdString();
        // A lone "-" and every word after "--" are positional, even if they start with a dash.
        if (optionsEnded || !word.starts_with("-") || word == "-") {
            parsed.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // --help is recognised anywhere among the words and never needs to be in the option table.
        if (word == "--help" || word == "-h") {
            parsed.help = true;
            continue;
        }
        std::string name = word;
        std::optional<std::string> value;
        // Only a --long option may carry =value: "--at=2024" splits into --at and 2024, while
        // "-x=1" stays one unknown name.
        if (const auto equals = word.find('='); word.starts_with("--") && equals != std::string::npos) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
        }
        const auto option =
            std::find_if(known.begin(), known.end(), [&](const KnownOption& o) { return o.name == name; });
        if (option == known.end())
            throw UsageError("unknown option " + name);
        // A value may also come from the next word, even one starting with a dash, so --notes -x
        // takes -x as the notes.
        if (option->takesValue && !value) {
            if (i + 1 == words.size())
                throw UsageError(name + " needs a value");
            value = words[++i].toStdString();
        }
        if (!option->takesValue && value)
            throw UsageError(name + " takes no value");
        auto& values = parsed.options[name];
        // An option not marked repeats may appear only once.
        if (!values.empty() && !option->repeats)
            throw UsageError(name + " is given twice");
        values.push_back(value.value_or(std::string()));
    }
    return parsed;
}

std::string native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// libpq applies its environment to every connection setting left empty.
CatalogueSettings environmentSettings()
{
    CatalogueSettings settings;
    // Fields are emptied so libpq fills each one from PGHOST, PGDATABASE, PGUSER, PGSSLMODE,
    // ~/.pgpass and its built-in defaults. The port is an int rather than text, so it is read from
    // libpq's defaults here.
    settings.server.clear();
    settings.database.clear();
    settings.username.clear();
    settings.sslMode.clear();
    settings.password.reset();
    settings.port = 5432;
    // PQconndefaults can return null, in which case port 5432 stays.
    if (PQconninfoOption* defaults = PQconndefaults()) {
        for (PQconninfoOption* o = defaults; o->keyword; ++o) {
            if (std::string_view(o->keyword) == "port" && o->val) {
                bool ok = false;
                const int port = QString::fromUtf8(o->val).toInt(&ok);
                // The defaults array is freed before throwing, because the throw leaves the loop
                // and skips the free below.
                if (!ok || port < 1 || port > 65535) {
                    PQconninfoFree(defaults);
                    throw UsageError(std::string("PGPORT \"") + o->val + "\" is not a port number");
                }
                settings.port = port;
            }
        }
        PQconninfoFree(defaults);
    }
    return settings;
}

void connect(PgConnection& connection, const Arguments& args)
{
    if (const auto ini = args.option("--settings")) {
        const QString path = QString::fromStdString(*ini);
        // A missing settings file is a local-file error (exit 3), kept apart from a failed
        // connection.
        if (!QFileInfo(path).isFile())
            throw LocalFileError("settings file " + native(path) + " does not exist");
        try {
            connection.setSettings(CatalogueSettings::fromIniFile(path));
        } catch (const SettingsError& e) {
            throw LocalFileError(e.what());
        }
    } else {
        connection.setSettings(environmentSettings());
    }
    try {
        // Connecting here, before any statement, means a login or network failure is reported as
        // such with the prefix below.
        connection.connect();
    } catch (const ConnectionError& e) {
        throw ConnectionError(std::string("cannot connect to the catalogue: ") + e.what());
    }
}

// The server reads the timestamp now, so that a typo is a bad argument
// rather than a failed publication.
void checkTimestamp(PgConnection& connection, const std::string& text)
{
    const PgParameter parameter[] = {PgParameter::text(text)};
    try {
        connection.execStatement("select $1::timestamp", parameter, ResultFormat::Text);
    } catch (const QueryError& e) {
        // SQLSTATE class 22 is a data exception, here the text not being a timestamp. Only that
        // class becomes a bad argument; any other error, such as a lost connection, is rethrown
        // unchanged.
        if (e.sqlState().starts_with("22")) {
            std::string reason = e.what();
            // Only the first line of the error is kept, with a leading "ERROR:" and the spaces
            // after it removed.
            reason = reason.substr(0, reason.find('\n'));
            if (reason.starts_with("ERROR:"))
                reason = reason.substr(reason.find_first_not_of(' ', 6));
            throw UsageError("\"" + text + "\" is not a timestamp: " + reason);
        }
        throw;
    }
}

SigningKey keyFromOption(const Arguments& args)
{
    const auto path = args.option("--key");
    if (!path)
        throw UsageError("--key SECRET is missing");
    try {
        return readKeyFile(QString::fromStdString(*path));
    } catch (const KeyFileError& e) {
        throw LocalFileError(e.what());
    }
}

QByteArray readTextFile(const QString& path, const char* what)
{
    QFile file(path);
    // A directory or missing path fails the isFile test before open is tried; the message then
    // tells whether the path exists at all.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw LocalFileError(std::string(what) + " " + native(path) + " cannot be read: "
                             + (QFileInfo::exists(path) ? file.errorString().toStdString() : "it does not exist"));
    QByteArray text = file.readAll();
    if (file.error() != QFile::NoError)
        throw LocalFileError(std::string(what) + " " + native(path) + " cannot be read: " + file.errorString().toStdString());
    // The text is decoded only to check that it is valid UTF-8; the raw bytes are returned.
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8.decode(text));
    if (utf8.hasError())
        throw LocalFileError(std::string(what) + " " + native(path) + " is not UTF-8 text");
    return text;
}

int keygen(const Arguments& args, std::ostream& out, std::ostream& err)
{
    if (args.positional.size() != 2)
        throw UsageError("keygen needs ID and DIR");
    const std::string& id = args.positional[0];
    // The id is checked before a key is generated, so a bad id leaves nothing on disk.
    if (!isValidKeyId(id))
        throw UsageError("key id \"" + id + "\" is not 1 to 64 of A-Z a-z 0-9 . _ - (not starting with . or -)");
    SigningKey key{id, Ed25519SecretKey::generate()};
    QString path;
    try {
        path = writeNewKeyFile(QString::fromStdString(args.positional[1]), key);
    } catch (const KeyFileError& e) {
        throw LocalFileError(e.what());
    }
    // The message goes to err and only the entry to out, so out can be captured straight into a
    // PublicKeys setting.
    err << "Secret key written to " << native(path) << "; keep it secret. Its PublicKeys entry:\n";
    out << publicKeyEntry(id, key.key.publicKey()) << '\n';
    return kDone;
}

int publish(const Arguments& args, std::ostream& out)
{
    if (args.positional.size() != 2)
        throw UsageError("publish needs KEY and FILE");
    const std::string& aplicatie = args.positional[0];
    if (aplicatie.empty())
        throw UsageError("KEY is empty");
    // Both notes options were accepted by the parser, so their exclusion is checked here.
    if (args.flag("--notes") && args.flag("--notes-file"))
        throw UsageError("give either --notes or --notes-file, not both");

    // The key, notes and package are all read before connecting, so a local file problem costs no
    // connection.
    SigningKey key = keyFromOption(args);
    std::optional<std::string> notes = args.option("--notes");
    if (const auto notesFile = args.option("--notes-file"))
        notes = readTextFile(QString::fromStdString(*notesFile), "notes file").toStdString();

    const QString path = QString::fromStdString(args.positional[1]);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw LocalFileError("package " + native(path) + " cannot be read: "
                             + (QFileInfo::exists(path) ? file.errorString().toStdString() : "it does not exist"));
    // An empty package is refused.
    if (file.size() == 0)
        throw LocalFileError("package " + native(path) + " is empty");
    // PostgreSQL holds at most 1 GB in one value.
    if (file.size() >= (qint64(1) << 30))
        throw LocalFileError("package " + native(path) + " is larger than the catalogue's 1 GB limit for one value");
    QByteArray copy;
    // The file is mapped when possible and read into memory otherwise; a mapping stays valid while
    // file is open, which lasts until this function returns.
    const uchar* mapped = file.map(0, file.size());
    if (!mapped) {
        copy = file.readAll();
        if (copy.size() != file.size())
            throw LocalFileError("package " + native(path) + " cannot be read: " + file.errorString().toStdString());
    }
    const std::span<const std::byte> package =
        mapped ? std::span<const std::byte>(reinterpret_cast<const std::byte*>(mapped), static_cast<std::size_t>(file.size()))
               : std::span<const std::byte>(reinterpret_cast<const std::byte*>(copy.constData()), static_cast<std::size_t>(copy.size()));

    PgConnection connection;
    connect(connection, args);
    const auto at = args.option("--at");
    // A bad --at is reported as a usage error before anything is inserted.
    if (at)
        checkTimestamp(connection, *at);
    // The id is copied because key is moved into the publisher on the next line.
    const std::string keyId = key.id;
    PackagePublisher publisher(connection, std::move(key));
    const auto published = publisher.publish(aplicatie, package, notes, at);
    out << "published " << printable(aplicatie) << ' ' << published.dataVerText << ": " << published.size
        << " bytes, SHA-256 " << Sha256::hex(published.sha256) << ", signed by key '" << keyId << "'\n";
    return kDone;
}

int sign(const Arguments& args, std::ostream& out)
{
    const bool all = args.flag("--all");
    if (all && !args.positional.empty())
        throw UsageError("give either --all or KEY [TIMESTAMP], not both");
    // Without --all, one or two positional words are required: KEY, or KEY and TIMESTAMP.
    if (!all && (args.positional.empty() || args.positional.size() > 2))
        throw UsageError("sign needs --all or KEY [TIMESTAMP]");
    SigningKey key = keyFromOption(args);

    PgConnection connection;
    connect(connection, args);
    std::optional<std::string> aplicatie;
    std::optional<std::string> at;
    if (!all) {
        aplicatie = args.positional[0];
        if (args.positional.size() == 2) {
            at = args.positional[1];
            checkTimestamp(connection, *at);
        }
    }

    PackagePublisher publisher(connection, std::move(key));
    int signedCount = 0, kept = 0, failed = 0;
    // Each line is flushed as soon as its version is done, so progress shows during a long run and
    // survives an abort. A replaced signature counts as signed.
    const int matched = publisher.sign(aplicatie, at, args.flag("--replace"), [&](const PackagePublisher::SignedVersion& v) {
        out << printable(v.aplicatie) << ' ' << v.dataVerText << ": ";
        switch (v.outcome) {
        case PackagePublisher::Outcome::Signed: out << "signed"; ++signedCount; break;
        case PackagePublisher::Outcome::Replaced: out << "replaced the signature by key '" << v.detail << "'"; ++signedCount; break;
        case PackagePublisher::Outcome::Kept: out << "kept the signature by key '" << v.detail << "'"; ++kept; break;
        case PackagePublisher::Outcome::NotSigned: out << "not signed: " << v.detail; ++failed; break;
        }
        out << '\n' << std::flush;
    });
    // No matching version gives exit 1 rather than a summary of zeros.
    if (matched == 0) {
        out << "no version in ver matches\n";
        return kNotAllDone;
    }
    out << signedCount << " signed, " << kept << " kept, " << failed << " not signed\n";
    return failed == 0 ? kDone : kNotAllDone;
}

int verify(const Arguments& args, std::ostream& out)
{
    if (!args.positional.empty())
        throw UsageError("verify takes no arguments besides its options");
    const auto it = args.options.find("--public");
    if (it == args.options.end())
        throw UsageError("--public ID:BASE64 is missing");
    PublicKeyRing keys;
    try {
        // Each --public value may hold several entries. They are merged through add, so the same
        // id given in two values is refused like a duplicate within one.
        for (const std::string& value : it->second) {
            const PublicKeyRing more = PublicKeyRing::parse(value);
            for (const auto& entry : more.entries())
                keys.add(entry.id, entry.key);
        }
    } catch (const MalformedPublicKey& e) {
        throw UsageError(std::string("--public: ") + e.what());
    }
    if (keys.empty())
        throw UsageError("--public holds no key");

    PgConnection connection;
    connect(connection, args);
    int valid = 0, missing = 0, invalid = 0;
    verifyCatalogue(connection, keys, [&](const VerifiedVersion& v) {
        out << printable(v.aplicatie) << ' ' << v.dataVerText << ": ";
        switch (v.status) {
        case VerifiedVersion::Status::Valid: out << "valid (key '" << v.detail << "')"; ++valid; break;
        case VerifiedVersion::Status::Missing: out << "missing (" << v.detail << ")"; ++missing; break;
        case VerifiedVersion::Status::Invalid: out << "invalid (" << v.detail << ")"; ++invalid; break;
        }
        out << '\n';
    });
    out << valid << " valid, " << missing << " missing, " << invalid << " invalid\n";
    // Any missing or invalid version makes the status 1.
    return missing + invalid == 0 ? kDone : kNotAllDone;
}

struct Command {
    const char* name;
    const char* help;
    std::vector<KnownOption> options;
};

const std::vector<Command>& commands()
{
    // Each command's accepted options: publish and sign need a value after --key, sign's --all and
    // --replace are flags, and only verify's --public may repeat.
    static const std::vector<Command> list{
        {"keygen", kKeygenHelp, {}},
        {"publish", kPublishHelp,
         {{"--key", true}, {"--notes", true}, {"--notes-file", true}, {"--at", true}, {"--settings", true}}},
        {"sign", kSignHelp, {{"--key", true}, {"--all"}, {"--replace"}, {"--settings", true}}},
        {"verify", kVerifyHelp, {{"--public", true, true}, {"--settings", true}}},
    };
    return list;
}

} // namespace

int runPublishTool(const QStringList& arguments, std::ostream& out, std::ostream& err)
{
    // arguments[0] is the program's own path and is skipped.
    const QStringList words = arguments.mid(1);
    if (words.isEmpty()) {
        err << kGeneralHelp;
        return kBadArguments;
    }
    const std::string name = words.front().toStdString();
    // Help asked for explicitly goes to out with status 0; a bare call goes to err with status 2.
    if (name == "--help" || name == "-h" || name == "help") {
        out << kGeneralHelp;
        return kDone;
    }
    const auto command =
        std::find_if(commands().begin(), commands().end(), [&](const Command& c) { return name == c.name; });
    if (command == commands().end()) {
        err << "quorw-publish: unknown command \"" << name << "\"; try quorw-publish --help\n";
        return kBadArguments;
    }

    try {
        const Arguments args = parseArguments(words.mid(1), command->options);
        if (args.help) {
            out << command->help;
            return kDone;
        }
        // Any name reaching this point is one of the four in commands(), so the last case is
        // verify.
        if (name == "keygen")
            return keygen(args, out, err);
        if (name == "publish")
            return publish(args, out);
        if (name == "sign")
            return sign(args, out);
        return verify(args, out);
    } catch (const UsageError& e) {
        err << "quorw-publish " << name << ": " << e.what() << "\nTry 'quorw-publish " << name << " --help'.\n";
        return kBadArguments;
    } catch (const LocalFileError& e) {
        err << "quorw-publish " << name << ": " << e.what() << '\n';
        return kLocalFile;
    } catch (const VersionExists& e) {
        err << "quorw-publish " << name << ": " << e.what() << "; nothing was written\n";
        return kNotAllDone;
    } catch (const CatalogueError& e) {
        err << "quorw-publish " << name << ": " << e.what() << (name == "publish" ? "; nothing was published" : "")
            << '\n';
        return kCatalogue;
    } catch (const std::exception& e) {
        err << "quorw-publish " << name << ": " << e.what() << '\n';
        return kNotAllDone;
    }
}

} // namespace quorw::catalogue
