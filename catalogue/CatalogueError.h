#pragma once

#include <stdexcept>

namespace quorw::catalogue {

// A failed catalogue call; what() is libpq's or the server's own text,
// never holding the password.
class CatalogueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A setting of UpdateQUORw.ini that cannot be used; what() names the setting.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A package whose signature does not hold; what() says why.
class SignatureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace quorw::catalogue
