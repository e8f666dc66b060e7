#include "install/DurableFiles.h"

#include "install/TemporaryNames.h"

#include <vector>

namespace quorw::install {

namespace {

std::unique_ptr<platform::TemporaryFile> TemporaryFileBeside(const platform::Path& file)
{
    return platform::TemporaryFile::Create(file.parent_path(),
                                           TemporaryNamePrefix(platform::Utf8(file.filename())));
}

} // namespace

void WriteFileAtomically(const platform::Path& file, std::span<const std::byte> bytes)
{
    const auto temporary = TemporaryFileBeside(file);
    temporary->Write(bytes);
    temporary->Commit();
    platform::ReplaceFileAtomically(temporary->path(), file);
    temporary->Keep();
}

void WriteFileAtomically(const platform::Path& file, std::string_view text)
{
    WriteFileAtomically(file, std::as_bytes(std::span(text.data(), text.size())));
}

void CopyFileAtomically(const platform::Path& from, const platform::Path& to,
                        const std::function<void()>& beforeRename)
{
    const auto source = platform::InputFile::Open(from);
    const auto temporary = TemporaryFileBeside(to);
    std::vector<std::byte> buffer(std::size_t{1} << 20);
    while (const std::size_t got = source->Read(buffer))
        temporary->Write(std::span(buffer).first(got));
    temporary->Commit();
    if (beforeRename)
        beforeRename();
    platform::ReplaceFileAtomically(temporary->path(), to);
    temporary->Keep();
}

} // namespace quorw::install
