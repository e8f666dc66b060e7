#include "install/DurableFiles.h"

#include "install/TemporaryNames.h"

#include <array>

namespace quorw::install {

namespace {

std::unique_ptr<platform::TemporaryFile> temporaryFileBeside(const platform::Path& file)
{
    return platform::TemporaryFile::create(file.parent_path(),
                                           temporaryNamePrefix(platform::utf8(file.filename())));
}

} // namespace

void writeFileAtomically(const platform::Path& file, std::span<const std::byte> bytes)
{
    const auto temporary = temporaryFileBeside(file);
    temporary->write(bytes);
    temporary->commit();
    platform::replaceFileAtomically(temporary->path(), file);
    temporary->keep();
}

void writeFileAtomically(const platform::Path& file, std::string_view text)
{
    writeFileAtomically(file, std::as_bytes(std::span(text.data(), text.size())));
}

void copyFileAtomically(const platform::Path& from, const platform::Path& to,
                        const std::function<void()>& beforeRename)
{
    const auto source = platform::InputFile::open(from);
    const auto temporary = temporaryFileBeside(to);
    std::vector<std::byte> buffer(std::size_t{1} << 20);
    while (const std::size_t got = source->read(buffer))
        temporary->write(std::span(buffer).first(got));
    temporary->commit();
    if (beforeRename)
        beforeRename();
    platform::replaceFileAtomically(temporary->path(), to);
    temporary->keep();
}

std::optional<std::string> readSmallFile(const platform::Path& file, std::size_t largest)
{
    std::string text;
    const auto input = platform::InputFile::open(file);
    std::array<std::byte, 4096> buffer;
    while (const std::size_t got = input->read(buffer)) {
        text.append(reinterpret_cast<const char*>(buffer.data()), got);
        if (text.size() > largest)
            return std::nullopt;
    }
    return text;
}

std::optional<std::vector<std::string_view>> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace quorw::install
