// Protection of small secrets (the master PIN) at rest: authenticated
// encryption (libsodium crypto_secretbox, XSalsa20-Poly1305) with a random
// key of this user, kept in a file of mode 0600. The protected form is
// Base64 text of one version byte, the nonce and the box, so it fits an ini
// value. A text protected with another key (another user, another machine,
// a replaced key file) does not open; nothing here ever writes or logs the
// secret itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace jov::platform {

class SecretBox {
public:
    // $XDG_CONFIG_HOME/Veltramox/secret.key (default ~/.config).
    static std::string DefaultKeyPath();

    explicit SecretBox(std::string keyFile = DefaultKeyPath());

    // The protected text; creates the key file (and its folder, mode 0700)
    // when there is none. nullopt when no key can be had.
    std::optional<std::string> Protect(std::string_view secret) const;
    // The secret; nullopt when the text is not ours, was made with another
    // key, is damaged, or there is no key file (none is created here).
    std::optional<std::string> Unprotect(std::string_view text) const;

    const std::string& keyFile() const { return keyFile_; }

private:
    std::string keyFile_;
};

}  // namespace jov::platform
