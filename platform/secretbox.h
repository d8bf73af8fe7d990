// Protection of small secrets (the master PIN) at rest: authenticated
// encryption (libsodium crypto_secretbox, XSalsa20-Poly1305) with a random
// key of this user, kept in a file of mode 0600. The protected form is
// Base64 text of one version byte, the nonce and the box, so it fits an ini
// value. A text protected with another key (another user, another machine,
// a replaced key file) does not open; nothing here ever writes or logs the
// secret itself.
//
// A key file that is there but cannot be used (a symbolic link, a folder,
// the wrong size, open to other users as ssh refuses its keys, a folder
// that is no folder) is never replaced or repaired: a new key would make
// every text protected with the old one unreadable for good. Only a key
// file that does not exist is created.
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

    enum class KeyState {
        Usable,
        Missing,   // no file of that name: Protect creates one
        Unusable,  // there, but not a private key file of ours: never replaced
    };
    struct KeyCheck {
        KeyState state = KeyState::Missing;
        std::string problem;  // why it cannot be used, naming the file; "" when usable
    };
    KeyCheck CheckKey() const;

    // The protected text; creates the key file (and its folder, mode 0700)
    // when there is none. nullopt when no key can be had; `problem` (when
    // given) then says why.
    std::optional<std::string> Protect(std::string_view secret, std::string* problem = nullptr) const;
    // The secret; nullopt when the text is not ours, was made with another
    // key, is damaged, or the key file is missing or unusable (no key is
    // created here); `problem` (when given) then says which.
    std::optional<std::string> Unprotect(std::string_view text, std::string* problem = nullptr) const;

    const std::string& keyFile() const { return keyFile_; }

private:
    std::string keyFile_;
};

}  // namespace jov::platform
