#pragma once

#include "catalogue/CatalogueSettings.h"
#include "catalogue/UpdaterSettings.h"

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

namespace quorw::app {

// Where the window's settings come from, read once when it is first shown:
// everything UpdateQUORw.ini says, or the catalogue's settings alone (no
// vendor keys: packages are then installed unchecked). Reading throws
// SettingsError naming the setting that cannot be used.
class SettingsSource {
public:
    SettingsSource() = default;

    template <class Read>
        requires(!std::same_as<std::remove_cvref_t<Read>, SettingsSource>) && std::invocable<Read&>
                && (std::convertible_to<std::invoke_result_t<Read&>, catalogue::UpdaterSettings>
                    || std::convertible_to<std::invoke_result_t<Read&>, catalogue::CatalogueSettings>)
    SettingsSource(Read read) // NOLINT(google-explicit-constructor): a lambda stands for a source
        : read_(wrap(std::move(read)))
    {
    }

    catalogue::UpdaterSettings operator()() const { return read_(); }
    explicit operator bool() const { return static_cast<bool>(read_); }

private:
    template <class Read>
    static std::function<catalogue::UpdaterSettings()> wrap(Read read)
    {
        if constexpr (std::convertible_to<std::invoke_result_t<Read&>, catalogue::UpdaterSettings>) {
            return read;
        } else {
            return [read = std::move(read)]() mutable {
                catalogue::UpdaterSettings settings;
                settings.catalogue = read();
                return settings;
            };
        }
    }

    std::function<catalogue::UpdaterSettings()> read_;
};

} // namespace quorw::app
