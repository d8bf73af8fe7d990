/*
 * Encrypts a string into base64 text and back, with a random key kept in a file of its own.
 * Protect reads the key through ReadKey, has CreateKey make one when the file is missing, and
 * packs version byte, nonce and sealed secret into one blob. Unprotect checks that layout before
 * it reads the key, and never creates one. ReadKey passes an opened file through CheckOpenedKey,
 * so a key that is shared or of the wrong size is refused in both directions.
 */
#include "platform/secretbox.h"

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/folders.h"
#include "platform/regularfile.h"

namespace jov::platform {
namespace {

constexpr std::uint8_t kFormatVersion = 1;
constexpr mode_t kOthersBits = 077;
using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool SodiumReady() {
    // sodium_init answers 0 the first time and 1 when it had already run, so only a negative
    // result is a failure; the static keeps the answer for later calls.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

SecretBox::KeyCheck Unusable(const std::string& path, const std::string& why) {
    return {SecretBox::KeyState::Unusable, "the key file " + path + " " + why};
}

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// What the opened key file is; Usable when it is a private regular file of
// exactly the key's size.
SecretBox::KeyCheck CheckOpenedKey(int fd, const std::string& path, std::size_t size) {
    struct stat info{};
    if (::fstat(fd, &info) != 0) return Unusable(path, std::string("cannot be examined: ") + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return Unusable(path, "is a " + std::string(FileTypeName(info.st_mode)));
    // As ssh refuses a private key that others may read or change.
    if ((info.st_mode & kOthersBits) != 0) {
        // Group bits count too: 0640 & 077 is 040 and is refused, while 0400 passes.
        return Unusable(path, "is open to other users (mode " + ModeText(info.st_mode) + "; it must be 0600)");
    }
    if (info.st_size != static_cast<off_t>(size)) {
        return Unusable(path, "is damaged (" + std::to_string(info.st_size) + " bytes instead of " +
                                  std::to_string(size) + ")");
    }
    return {SecretBox::KeyState::Usable, {}};
}

// Opens and checks the key file and reads the key when it is usable. The
// file is never followed through a symbolic link and never waited on (a
// FIFO in its place).
SecretBox::KeyCheck ReadKey(const std::string& path, Key& key) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // ENOENT also covers a folder that does not exist yet. Protect creates a key for this
        // state alone, so a file that is there but refused is reported and not replaced.
        if (error == ENOENT) return {SecretBox::KeyState::Missing, "there is no key file " + path};
        if (error == ELOOP) return Unusable(path, "is a symbolic link");
        if (error == ENOTDIR) return Unusable(path, "cannot exist: a part of its folder is not a folder");
        return Unusable(path, std::string("cannot be opened: ") + std::strerror(error));
    }
    SecretBox::KeyCheck check = CheckOpenedKey(fd, path, key.size());
    if (check.state == SecretBox::KeyState::Usable &&
        ::read(fd, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
        check = Unusable(path, "cannot be read");
    }
    ::close(fd);
    // A short read may have left part of the key in the buffer; wiping it here lets callers return
    // on a failed check without doing so.
    if (check.state != SecretBox::KeyState::Usable) sodium_memzero(key.data(), key.size());
    return check;
}

// A new random key, written to a private temporary file and linked into
// place, so a reader never sees half a key. link() never replaces a file:
// a key made meanwhile by another process, or anything else that appeared
// under the name, stays, and the caller reads (and checks) what is there.
bool CreateKey(const std::string& path) {
    if (!MakePrivateFolders(FolderOf(path))) return false;
    // The temporary file sits beside the key because link() works only within one file system.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) return false;
    Key key;
    randombytes_buf(key.data(), key.size());
    // fsync comes before the link, so the name is given only to flushed contents; a key lost in a
    // crash would leave the values protected with it unreadable.
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
              ::fsync(fd) == 0;
    sodium_memzero(key.data(), key.size());
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST;
    ::unlink(temp.c_str());
    return ok;
}

void Tell(std::string* problem, std::string text) {
    if (problem != nullptr) *problem = std::move(text);
}

}  // namespace

std::string SecretBox::DefaultKeyPath() {
    const std::string folder = VendorConfigFolder();
    return folder.empty() ? std::string() : folder + "/secret.key";
}

SecretBox::SecretBox(std::string keyFile) : keyFile_(std::move(keyFile)) {}

SecretBox::KeyCheck SecretBox::CheckKey() const {
    if (keyFile_.empty()) return {KeyState::Unusable, "there is no folder for the key file"};
    Key key;
    const KeyCheck check = ReadKey(keyFile_, key);
    sodium_memzero(key.data(), key.size());
    return check;
}

std::optional<std::string> SecretBox::Protect(std::string_view secret, std::string* problem) const {
    if (!SodiumReady()) {
        Tell(problem, "the encryption library cannot be used");
        return std::nullopt;
    }
    if (keyFile_.empty()) {
        Tell(problem, "there is no folder for the key file");
        return std::nullopt;
    }
    Key key;
    KeyCheck check = ReadKey(keyFile_, key);
    if (check.state == KeyState::Missing) {
        if (!CreateKey(keyFile_)) {
            Tell(problem, "the key file " + keyFile_ + " cannot be created");
            return std::nullopt;
        }
        // Read back from the file, since another process may have linked its key first; both then
        // use the same one.
        check = ReadKey(keyFile_, key);
    }
    if (check.state != KeyState::Usable) {
        Tell(problem, check.problem);
        return std::nullopt;
    }

    // A 5-byte secret gives 1 + 24 + 16 + 5 = 46 bytes, which become 64 base64 characters below.
    std::vector<unsigned char> blob(1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size());
    blob[0] = kFormatVersion;
    unsigned char* nonce = blob.data() + 1;
    // A nonce must not repeat under one key; 24 random bytes make a repeat negligibly unlikely,
    // and equal secrets give different texts.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(secret.data()),
                          secret.size(), nonce, key.data());
    sodium_memzero(key.data(), key.size());

    std::string text(sodium_base64_ENCODED_LEN(blob.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), blob.data(), blob.size(), sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts the terminator, so the string is cut back to the text itself: 64
    // of 65 characters for a 46-byte blob.
    text.resize(text.find('\0'));
    return text;
}

std::optional<std::string> SecretBox::Unprotect(std::string_view text, std::string* problem) const {
    if (!SodiumReady() || keyFile_.empty() || text.empty()) {
        Tell(problem, "it cannot be opened here");
        return std::nullopt;
    }
    std::vector<unsigned char> blob(text.size());
    std::size_t length = 0;
    constexpr std::size_t kOverhead = 1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // With no ignore set and no end pointer, a stray character, even a trailing newline, makes
    // decoding fail. The length test keeps the subtraction below from wrapping; a length of
    // exactly 41 is an empty secret.
    if (sodium_base642bin(blob.data(), blob.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < kOverhead || blob[0] != kFormatVersion) {
        Tell(problem, "it is not a value this program protected");
        return std::nullopt;
    }
    Key key;
    const KeyCheck check = ReadKey(keyFile_, key);
    if (check.state != KeyState::Usable) {
        Tell(problem, check.problem);
        return std::nullopt;
    }
    const unsigned char* nonce = blob.data() + 1;
    const unsigned char* box = nonce + crypto_secretbox_NONCEBYTES;
    std::string secret(length - kOverhead, '\0');
    // The sealed part holds MAC and ciphertext: for a 46-byte blob, 46 - 1 - 24 = 21 bytes, of
    // which 5 are the secret. The MAC is checked before decrypting, so a wrong key or a changed
    // byte in it yields no text.
    const bool opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()), box,
                                                   length - 1 - crypto_secretbox_NONCEBYTES, nonce, key.data()) == 0;
    sodium_memzero(key.data(), key.size());
    if (!opened) {
        Tell(problem, "it was protected with another key than " + keyFile_ + ", or is damaged");
        return std::nullopt;
    }
    return secret;
}

}  // namespace jov::platform
