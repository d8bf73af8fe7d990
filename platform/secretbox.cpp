#include "platform/secretbox.h"

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/folders.h"

namespace jov::platform {
namespace {

constexpr std::uint8_t kFormatVersion = 1;
using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Reads the key; false when the file is missing, not a regular file of
// exactly the key's size, or unreadable.
bool ReadKey(const std::string& path, Key& key) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info{};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == static_cast<off_t>(key.size());
    if (ok) ok = ::read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    ::close(fd);
    if (!ok) sodium_memzero(key.data(), key.size());
    return ok;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty()) return true;
    struct stat info{};
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    if (!MakeFolders(FolderOf(folder))) return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// A new random key, written to a private temporary file and linked into
// place, so a reader never sees half a key and a key made meanwhile by
// another process wins.
bool CreateKey(const std::string& path) {
    if (!MakeFolders(FolderOf(path))) return false;
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) return false;
    Key key;
    randombytes_buf(key.data(), key.size());
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
              ::fsync(fd) == 0;
    sodium_memzero(key.data(), key.size());
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST;
    ::unlink(temp.c_str());
    return ok;
}

}  // namespace

std::string SecretBox::DefaultKeyPath() {
    const std::string config = ConfigFolder();
    return config.empty() ? std::string() : config + "/Veltramox/secret.key";
}

SecretBox::SecretBox(std::string keyFile) : keyFile_(std::move(keyFile)) {}

std::optional<std::string> SecretBox::Protect(std::string_view secret) const {
    if (!SodiumReady() || keyFile_.empty()) return std::nullopt;
    Key key;
    if (!ReadKey(keyFile_, key) && !(CreateKey(keyFile_) && ReadKey(keyFile_, key))) return std::nullopt;

    std::vector<unsigned char> blob(1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size());
    blob[0] = kFormatVersion;
    unsigned char* nonce = blob.data() + 1;
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(secret.data()),
                          secret.size(), nonce, key.data());
    sodium_memzero(key.data(), key.size());

    std::string text(sodium_base64_ENCODED_LEN(blob.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), blob.data(), blob.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.find('\0'));
    return text;
}

std::optional<std::string> SecretBox::Unprotect(std::string_view text) const {
    if (!SodiumReady() || keyFile_.empty() || text.empty()) return std::nullopt;
    std::vector<unsigned char> blob(text.size());
    std::size_t length = 0;
    if (sodium_base642bin(blob.data(), blob.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    constexpr std::size_t kOverhead = 1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (length < kOverhead || blob[0] != kFormatVersion) return std::nullopt;
    Key key;
    if (!ReadKey(keyFile_, key)) return std::nullopt;
    const unsigned char* nonce = blob.data() + 1;
    const unsigned char* box = nonce + crypto_secretbox_NONCEBYTES;
    std::string secret(length - kOverhead, '\0');
    const bool opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()), box,
                                                   length - 1 - crypto_secretbox_NONCEBYTES, nonce, key.data()) == 0;
    sodium_memzero(key.data(), key.size());
    if (!opened) return std::nullopt;
    return secret;
}

}  // namespace jov::platform
